// SPDX-License-Identifier: GPL-3.0-or-later
// Watches Koravel's windows on an X display, for the measurements of
// bench/*.sh (never run by the tests).
//
//   mapwatch start NAME -- PROGRAM ARGS...
//       starts the program and prints "<ms> <pid>" once a window named NAME
//       is mapped: the start-up time as a person sees it. The program runs on.
//   mapwatch maps NAME COUNT SECONDS
//       prints the wall-clock time ("<seconds since the epoch>.<ms>") of each
//       map of a window named NAME, up to COUNT of them or for SECONDS.
//   mapwatch ping NAME SECONDS INTERVAL_MS
//       asks the window named NAME every INTERVAL_MS whether its program
//       answers (_NET_WM_PING, which Qt answers from its user-interface
//       thread) and prints "<wall clock> <round trip ms>" per answer, then
//       the longest wait; an answer still missing at the end counts from its
//       question to then.
//
// A window is named NAME when its title is NAME, or NAME followed by the
// application's name as Qt adds it (" — Koravel").
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

Display* gDisplay = nullptr;
Atom gUtf8, gNetWmName, gWmProtocols, gNetWmPing;

double Monotonic() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void PrintWallClock() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  std::printf("%lld.%03ld", static_cast<long long>(t.tv_sec), t.tv_nsec / 1000000);
}

int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;  // windows come and go while we look at them
}

std::string NameOf(Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(gDisplay, w, gNetWmName, 0, 1024, False, gUtf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(gDisplay, w, &plain) && plain) {
      name = plain;
      XFree(plain);
    }
  }
  return name;
}

// Qt adds the application's name to a window's title: "Koravel－提醒窗 — Koravel".
bool Named(Window w, const std::string& name) {
  const std::string title = NameOf(w);
  return title == name || title.rfind(name + " \u2014 ", 0) == 0;
}

bool Viewable(Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(gDisplay, w, &a) && a.map_state == IsViewable;
}

// Waits for the next map of a top-level window named name; timeout in ms.
Window WaitForMap(const std::string& name, double deadline) {
  for (;;) {
    while (XPending(gDisplay)) {
      XEvent e;
      XNextEvent(gDisplay, &e);
      if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(gDisplay)) {
        const Window w = e.xcreatewindow.window;
        XSelectInput(gDisplay, w, StructureNotifyMask | PropertyChangeMask);
        XSync(gDisplay, False);
        // Mapped before we listened.
        if (Viewable(w) && Named(w, name)) return w;
      } else if (e.type == MapNotify && e.xmap.event == e.xmap.window) {
        if (Named(e.xmap.window, name)) return e.xmap.window;
      }
    }
    const double left = deadline - Monotonic();
    if (left <= 0) return 0;
    pollfd p{ConnectionNumber(gDisplay), POLLIN, 0};
    poll(&p, 1, int(left) + 1);
  }
}

Window FindWindow(Window under, const std::string& name) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(gDisplay, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (Named(children[i], name) && Viewable(children[i]))
      found = children[i];
    else
      found = FindWindow(children[i], name);
  }
  if (children) XFree(children);
  return found;
}

int Start(const std::string& name, char** argv) {
  XSelectInput(gDisplay, DefaultRootWindow(gDisplay), SubstructureNotifyMask);
  XSync(gDisplay, False);
  const double begin = Monotonic();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    execvp(argv[0], argv);
    _exit(127);
  }
  if (!WaitForMap(name, begin + 60000)) {
    std::fprintf(stderr, "no window %s within 60 s\n", name.c_str());
    return 1;
  }
  std::printf("%.1f %d\n", Monotonic() - begin, int(pid));
  return 0;
}

int Maps(const std::string& name, int count, double seconds) {
  XSelectInput(gDisplay, DefaultRootWindow(gDisplay), SubstructureNotifyMask);
  XSync(gDisplay, False);
  const double deadline = Monotonic() + seconds * 1000;
  for (int i = 0; i < count; ++i) {
    if (!WaitForMap(name, deadline)) break;
    PrintWallClock();
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}

int Ping(const std::string& name, double seconds, int interval) {
  const Window root = DefaultRootWindow(gDisplay);
  const Window target = FindWindow(root, name);
  if (!target) {
    std::fprintf(stderr, "no window %s\n", name.c_str());
    return 1;
  }
  // Qt sends its answer to the root window for those who listen to its
  // structure (and to the window manager).
  XSelectInput(gDisplay, root, StructureNotifyMask);
  XSync(gDisplay, False);
  std::map<long, double> asked;  // serial -> when
  long serial = 1;
  double longest = 0, nextAsk = Monotonic();
  const double end = nextAsk + seconds * 1000;
  int answers = 0;
  while (Monotonic() < end) {
    if (Monotonic() >= nextAsk) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = target;
      e.xclient.message_type = gWmProtocols;
      e.xclient.format = 32;
      e.xclient.data.l[0] = long(gNetWmPing);
      e.xclient.data.l[1] = serial;
      e.xclient.data.l[2] = long(target);
      XSendEvent(gDisplay, target, False, NoEventMask, &e);
      XFlush(gDisplay);
      asked[serial++] = Monotonic();
      nextAsk += interval;
    }
    while (XPending(gDisplay)) {
      XEvent e;
      XNextEvent(gDisplay, &e);
      if (e.type != ClientMessage || Atom(e.xclient.data.l[0]) != gNetWmPing) continue;
      const auto q = asked.find(e.xclient.data.l[1]);
      if (q == asked.end()) continue;
      const double trip = Monotonic() - q->second;
      asked.erase(q);
      ++answers;
      if (trip > longest) longest = trip;
      PrintWallClock();
      std::printf(" %.1f\n", trip);
    }
    pollfd p{ConnectionNumber(gDisplay), POLLIN, 0};
    poll(&p, 1, std::max(1, int(nextAsk - Monotonic())));
  }
  for (const auto& [s, when] : asked)
    if (Monotonic() - when > longest) longest = Monotonic() - when;
  std::printf("answers %d unanswered %zu longest %.1f ms\n", answers, asked.size(), longest);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGCHLD, SIG_IGN);
  if (argc < 3) {
    std::fprintf(stderr, "usage: see the top of bench/mapwatch.cpp\n");
    return 2;
  }
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  gUtf8 = XInternAtom(gDisplay, "UTF8_STRING", False);
  gNetWmName = XInternAtom(gDisplay, "_NET_WM_NAME", False);
  gWmProtocols = XInternAtom(gDisplay, "WM_PROTOCOLS", False);
  gNetWmPing = XInternAtom(gDisplay, "_NET_WM_PING", False);
  const std::string mode = argv[1], name = argv[2];
  if (mode == "start" && argc >= 5 && std::strcmp(argv[3], "--") == 0) return Start(name, argv + 4);
  if (mode == "maps" && argc == 5) return Maps(name, std::atoi(argv[3]), std::atof(argv[4]));
  if (mode == "ping" && argc == 5) return Ping(name, std::atof(argv[3]), std::atoi(argv[4]));
  std::fprintf(stderr, "usage: see the top of bench/mapwatch.cpp\n");
  return 2;
}
