// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/workspaces.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef KORAVEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

std::vector<uint32_t> WithStickyState(std::vector<uint32_t> states, uint32_t sticky) {
  if (std::find(states.begin(), states.end(), sticky) == states.end()) states.push_back(sticky);
  return states;
}

#ifdef KORAVEL_HAVE_XCB
namespace {

Q_LOGGING_CATEGORY(lcWorkspaces, "koravel.workspaces")

// What xcb hands out is freed with free().
struct TFree {
  void operator()(void* p) const { std::free(p); }
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, TFree> reply(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A request to the window manager about a window it already manages.
void AskWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                      const std::vector<uint32_t>& data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  for (size_t i = 0; i < data.size() && i < 5; ++i) event.data.data32[i] = data[i];
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

}  // namespace
#endif

bool ShowOnEveryWorkspace(QWidget* window) {
#ifdef KORAVEL_HAVE_XCB
  // The interface is there whatever the platform; only under xcb does it hold a connection.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || !window || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  const auto id = xcb_window_t(window->winId());
  const xcb_atom_t desktop = Atom(connection, "_NET_WM_DESKTOP");
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t sticky = Atom(connection, "_NET_WM_STATE_STICKY");
  if (desktop == XCB_ATOM_NONE || state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE) {
    qCInfo(lcWorkspaces) << "no window-manager atoms: the alarm stays on one workspace";
    return false;
  }
  constexpr uint32_t kEveryDesktop = 0xFFFFFFFF;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kEveryDesktop);
  std::vector<uint32_t> states;
  const std::unique_ptr<xcb_get_property_reply_t, TFree> reply(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr));
  if (reply && reply->format == 32) {
    const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    states.assign(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
  }
  states = WithStickyState(std::move(states), sticky);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                      states.data());
  // Ignored for a window not yet mapped; for a mapped one the properties
  // are only read when asked like this. Source 1: an ordinary program.
  xcb_window_t root = XCB_WINDOW_NONE;
  if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data) root = screen->root;
  if (root != XCB_WINDOW_NONE) {
    AskWindowManager(connection, root, id, desktop, {kEveryDesktop, 1});
    AskWindowManager(connection, root, id, state, {1 /* add */, sticky, 0, 1});
  }
  xcb_flush(connection);
  return true;
#else
  (void)window;
  return false;
#endif
}
