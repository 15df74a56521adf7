# SPDX-License-Identifier: GPL-3.0-or-later
"""Shared parts of the whole-program benchmarks: a display to run on, a watcher
for X windows being mapped, one started Koravel in a folder of its own, and
the figures read from /proc.

Only the processes and folders made here are ever stopped or removed.
"""

import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display as xdisplay, error as xerror

MAIN_TITLE = "Koravel"
POPUP_TITLE = "Koravel－提醒窗"


def die_on_sigterm():
    """A SIGTERM unwinds like Ctrl+C, so every finally block cleans up."""
    def handler(signum, frame):
        raise KeyboardInterrupt("SIGTERM")
    signal.signal(signal.SIGTERM, handler)


def stop_process(proc, grace=3.0):
    """Ends one process we started: SIGTERM, then SIGKILL after grace seconds."""
    if proc is None or proc.poll() is not None:
        return
    try:
        proc.terminate()
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


# --- the display ---------------------------------------------------------


class Session:
    """Xvfb + openbox + trayer on a free display, or an existing DISPLAY; a
    scratch HOME, XDG folders and TMPDIR for the programs under test."""

    def __init__(self, use_display=None, size="1280x1024x24"):
        self.use_display = use_display
        self.size = size
        self.procs = []
        self.root = None
        self.log = None
        self.display = None

    def __enter__(self):
        try:
            self.root = tempfile.mkdtemp(prefix="koravel-bench-")
            self.home = os.path.join(self.root, "home")
            self.runtime = os.path.join(self.root, "runtime")
            # Qt's local sockets and temporary files land here, not in /tmp.
            self.tmp = os.path.join(self.root, "tmp")
            for d in (self.home, self.runtime, self.tmp):
                os.makedirs(d, mode=0o700)
            self.log = open(os.path.join(self.root, "session.log"), "wb")
            if self.use_display:
                self.display = self.use_display
            else:
                self._start_x()
            return self
        except BaseException:
            self.__exit__(None, None, None)
            raise

    def _start_x(self):
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", self.size, "-nolisten", "tcp"],
                                pass_fds=(wfd,), stdout=self.log, stderr=self.log, env=self.env(display=None))
        self.procs.append(xvfb)
        os.close(wfd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([rfd], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(rfd, 16) if ready else b""
            if not chunk:
                os.close(rfd)
                raise RuntimeError("Xvfb did not start (see %s)" % self.log.name)
            number += chunk
        os.close(rfd)
        self.display = ":" + number.decode().strip()
        env = self.env()
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=self.log, stderr=self.log, env=env))
        self._wait_root(lambda d: d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"),
                                                                      X.AnyPropertyType) is not None, "openbox")
        self.procs.append(subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
             "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false"],
            stdout=self.log, stderr=self.log, env=env))
        self._wait_root(lambda d: d.get_selection_owner(d.intern_atom("_NET_SYSTEM_TRAY_S0")) != X.NONE, "trayer")

    def _wait_root(self, ready, what):
        d = xdisplay.Display(self.display)
        try:
            deadline = time.monotonic() + 20
            while not ready(d):
                if time.monotonic() > deadline:
                    raise RuntimeError("%s did not come up on %s" % (what, self.display))
                time.sleep(0.05)
        finally:
            d.close()

    def env(self, display=""):
        """The environment for programs run on this display."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "DBUS_", "SESSION_MANAGER", "WAYLAND"))}
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"), XDG_RUNTIME_DIR=self.runtime,
                   TMPDIR=self.tmp, QT_QPA_PLATFORM="xcb")
        # A Chinese desktop, whatever this shell's language: the windows are
        # found by their Chinese titles.
        env.update(LANG="zh_CN.UTF-8", LANGUAGE="zh_CN")
        env.pop("LC_ALL", None)
        env.pop("LC_MESSAGES", None)
        display = self.display if display == "" else display
        if display:
            env["DISPLAY"] = display
        else:
            env.pop("DISPLAY", None)
        return env

    def __exit__(self, *exc):
        for proc in reversed(self.procs):
            stop_process(proc)
        self.procs = []
        if self.log:
            self.log.close()
            self.log = None
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None
        return False


# --- watching windows ----------------------------------------------------


class Watcher:
    """Notes when top-level windows with a given title are mapped.

    Listens on the root window for CreateNotify (SubstructureNotifyMask) and
    selects StructureNotifyMask on every new top-level window, so its own
    MapNotify arrives wherever the window manager has reparented it. The
    time of an event is taken the moment it is read off the connection.
    Override-redirect windows are left out: the tray icon window also bears
    the program's title and pid."""

    def __init__(self, display_name):
        self.d = xdisplay.Display(display_name)
        self.root = self.d.screen().root
        self.net_name = self.d.intern_atom("_NET_WM_NAME")
        self.utf8 = self.d.intern_atom("UTF8_STRING")
        self.net_pid = self.d.intern_atom("_NET_WM_PID")
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        self.maps = []  # (monotonic, wall, window id, title, pid, late)
        self.catcher = xerror.CatchError()

    def close(self):
        self.d.close()

    def _title(self, win):
        try:
            prop = win.get_full_property(self.net_name, self.utf8)
            if prop and prop.value:
                v = prop.value
                return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)
            prop = win.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
            if prop and prop.value:
                v = prop.value
                return v.decode("latin-1") if isinstance(v, bytes) else str(v)
        except (xerror.XError, xerror.BadWindow):
            pass
        return None

    def _pid(self, win):
        try:
            prop = win.get_full_property(self.net_pid, Xatom.CARDINAL)
            return int(prop.value[0]) if prop and len(prop.value) else None
        except (xerror.XError, xerror.BadWindow):
            return None

    def _note_map(self, win, mono, wall, late=False):
        self.maps.append((mono, wall, win.id, self._title(win), self._pid(win), late))

    def pump(self, timeout):
        """Reads events for up to timeout seconds (returns early after a map)."""
        deadline = time.monotonic() + timeout
        mapped_before = len(self.maps)
        while True:
            while self.d.pending_events():
                ev = self.d.next_event()
                mono, wall = time.monotonic(), time.time()
                if ev.type == X.CreateNotify and ev.parent == self.root:
                    win = ev.window
                    win.change_attributes(event_mask=X.StructureNotifyMask, onerror=self.catcher)
                    # Mapped before our selection took hold: noted late, and flagged.
                    try:
                        attrs = win.get_attributes()
                        if attrs.map_state != X.IsUnmapped and not attrs.override_redirect:
                            self._note_map(win, mono, wall, late=True)
                    except (xerror.XError, xerror.BadWindow):
                        pass
                elif ev.type == X.MapNotify and not ev.override:
                    # Override-redirect windows (the tray icon, menus, tooltips) are not what we wait for.
                    self._note_map(ev.window, mono, wall)
            if len(self.maps) > mapped_before:
                return
            left = deadline - time.monotonic()
            if left <= 0:
                return
            select.select([self.d], [], [], left)

    def wait_map(self, title, pid=None, timeout=60.0, since=0):
        """(monotonic, wall, late) of the first map of a window with this title
        (and _NET_WM_PID, when given) among the maps noted from index since on."""
        deadline = time.monotonic() + timeout
        i = since
        while True:
            while i < len(self.maps):
                mono, wall, _, t, p, late = self.maps[i]
                i += 1
                if title_matches(t, title) and (pid is None or p is None or p == pid):
                    return mono, wall, late
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.pump(left)

    def mark(self):
        """Index to pass as since: only maps noted after this call count."""
        self.pump(0)
        return len(self.maps)


def title_matches(seen, title):
    """Qt on X11 shows a title other than the application's display name as
    "title — Koravel"; either form counts."""
    return seen is not None and (seen == title or seen.startswith(title + " \u2014 "))


# --- one Koravel ---------------------------------------------------------


class Koravel:
    """The executable copied into a scratch folder beside a data file, started
    on the session's display; stderr kept in that folder."""

    def __init__(self, session, exe, data, tag="run", files=None):
        self.session = session
        self.dir = tempfile.mkdtemp(prefix="%s-" % tag, dir=session.root)
        self.exe = os.path.join(self.dir, "koravel")
        shutil.copy2(exe, self.exe)
        # The sound plugin goes along, beside the program, where it looks for it.
        plugin = os.path.join(os.path.dirname(os.path.abspath(exe)), "koravel-sound.so")
        if os.path.isfile(plugin):
            shutil.copy2(plugin, os.path.join(self.dir, "koravel-sound.so"))
        if isinstance(data, (bytes, bytearray)):
            with open(os.path.join(self.dir, "Vesk.Dat"), "wb") as f:
                f.write(data)
        else:
            shutil.copyfile(data, os.path.join(self.dir, "Vesk.Dat"))
        # Files beside the data file: the rule file, the settings.
        for name, content in (files or {}).items():
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(content.encode("utf-8") if isinstance(content, str) else content)
        self.proc = None
        self.t_exec = None
        self.stderr_path = os.path.join(self.dir, "stderr.txt")

    def start(self, extra_env=None):
        err = open(self.stderr_path, "wb")
        env = self.session.env()
        env.update(extra_env or {})
        self.t_exec = time.monotonic()
        self.proc = subprocess.Popen([self.exe], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=err)
        err.close()
        return self.proc.pid

    def stop(self):
        stop_process(self.proc)

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def stderr_text(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()
        return False


class DavServer:
    """Radicale on 127.0.0.1 (a free port), its store and users in a folder of
    the session's; one user "tester" with the password "secret" and one
    calendar, "koravel". Stopped and removed on exit."""

    def __init__(self, session):
        self.root = tempfile.mkdtemp(prefix="radicale-", dir=session.root)
        self.proc = None
        self.log = None

    def __enter__(self):
        import socket
        users = os.path.join(self.root, "users")
        with open(users, "w") as f:
            f.write("tester:secret\n")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.log_path = os.path.join(self.root, "log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            ["radicale", "--config", "", "--server-hosts", "127.0.0.1:%d" % self.port, "--auth-type", "htpasswd",
             "--auth-htpasswd-filename", users, "--auth-htpasswd-encryption", "plain", "--auth-delay", "0",
             "--rights-type", "owner_only", "--storage-filesystem-folder", os.path.join(self.root, "store"),
             "--logging-level", "info"], stdout=self.log, stderr=subprocess.STDOUT,
            env=dict(os.environ, PYTHONUNBUFFERED="1"))
        deadline = time.monotonic() + 30
        while b"Radicale server ready" not in self.log_text().encode():
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.__exit__()
                raise RuntimeError("radicale did not start")
            time.sleep(0.1)
        self.calendar = "http://127.0.0.1:%d/tester/koravel/" % self.port
        self.request("MKCALENDAR", "/tester/koravel/")
        return self

    def request(self, method, path):
        import base64
        import http.client
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request(method, path, headers={"Authorization": "Basic " + base64.b64encode(b"tester:secret").decode()})
            return conn.getresponse().status
        finally:
            conn.close()

    def requests_seen(self):
        """How many requests the server has logged so far."""
        return self.log_text().count(" request for ")

    def log_text(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def settings(self, interval=15):
        """Koravel.ini's [Sync] for this server."""
        return "[Sync]\nUrl=http://127.0.0.1:%d/\nUser=tester\nCalendar=%s\nInterval=%d\nPasswordCommand=echo secret\n" % (
            self.port, self.calendar, interval)

    def __exit__(self, *exc):
        stop_process(self.proc)
        if self.log:
            self.log.close()
            self.log = None
        return False


# --- /proc figures -------------------------------------------------------


def _tasks(pid):
    base = "/proc/%d/task" % pid
    return [os.path.join(base, t) for t in os.listdir(base)]


def cpu_ns(pid):
    """CPU time of all live threads, in ns (first field of task/*/schedstat)."""
    total = 0
    for t in _tasks(pid):
        try:
            with open(os.path.join(t, "schedstat")) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


class TaskCounters:
    """CPU time and context switches of a process, thread by thread.

    Sums over the live threads go backwards when a thread ends (its counts
    vanish from /proc), so each thread is followed by its id: sample() as often
    as you like (reading /proc does not wake the process); the totals are the
    growth of every thread between its first and last sample, a thread born
    after the first sample counting from zero. A thread that ends loses only
    what it did after its last sample."""

    def __init__(self, pid):
        self.pid = pid
        self.started = False
        self.seen = {}  # tid -> (first, last) of (cpu ns, voluntary, involuntary switches)
        self.sample()
        self.started = True

    def sample(self):
        for t in _tasks(self.pid):
            tid = int(os.path.basename(t))
            try:
                with open(os.path.join(t, "schedstat")) as f:
                    cpu = int(f.read().split()[0])
                vol = invol = 0
                with open(os.path.join(t, "status")) as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches"):
                            vol = int(line.split()[1])
                        elif line.startswith("nonvoluntary_ctxt_switches"):
                            invol = int(line.split()[1])
            except (OSError, ValueError, IndexError):
                continue
            now = (cpu, vol, invol)
            if tid in self.seen:
                self.seen[tid] = (self.seen[tid][0], now)
            else:
                self.seen[tid] = ((0, 0, 0) if self.started else now, now)

    def by_thread(self):
        """[(thread name, tid, voluntary + involuntary switches)] since construction, busiest first."""
        rows = []
        for tid, (first, last) in self.seen.items():
            try:
                with open("/proc/%d/task/%d/comm" % (self.pid, tid)) as f:
                    name = f.read().strip()
            except OSError:
                name = "(ended)"
            rows.append((name, tid, last[1] + last[2] - first[1] - first[2]))
        return sorted(rows, key=lambda r: -r[2])

    def totals(self):
        """(cpu ns, voluntary, involuntary switches) since construction."""
        return tuple(sum(last[i] - first[i] for first, last in self.seen.values()) for i in range(3))


def thread_count(pid):
    return len(_tasks(pid))


def vm_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def vm_hwm_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def anon_heap_kib(pid):
    """Resident private anonymous memory that malloc can own: [heap] plus
    mappings without a file ([anon:...] included, stacks excluded), from
    /proc/PID/smaps. Large blocks are mmapped, so [heap] alone is not enough."""
    total = 0
    counting = False
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            first = line.split(None, 1)[0]
            if not first.endswith(":"):  # a mapping's header line: range, perms, offset, dev, inode, name
                parts = line.split(None, 5)
                name = parts[5].strip() if len(parts) > 5 else ""
                counting = name == "" or name == "[heap]" or name.startswith("[anon:")
            elif counting and first in ("Private_Clean:", "Private_Dirty:"):
                total += int(line.split()[1])
    return total


def malloc_kib(pid, stderr_reader):
    """malloc's own count of bytes in use and bytes it holds from the system
    (all arenas and mmapped blocks): runs malloc_stats() in the process through
    gdb and reads what it printed on the process's stderr. Stops the process
    for a moment. (in use, held) in KiB, or (None, None) on failure."""
    before = len(stderr_reader())
    try:
        subprocess.run(["gdb", "-nx", "-batch", "-p", str(pid), "-iex", "set debuginfod enabled off",
                        "-ex", "call (void) malloc_stats()"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL, timeout=60, check=False)
    except (OSError, subprocess.TimeoutExpired):
        return None, None
    text = stderr_reader()[before:]
    marker = text.rfind("Total (incl. mmap):")
    if marker < 0:
        return None, None
    found = {}
    for line in text[marker:].splitlines()[1:3]:
        key, _, value = line.partition("=")
        found[key.strip()] = int(value) // 1024
    return found.get("in use bytes"), found.get("system bytes")


# --- figures and tables --------------------------------------------------


def summary(values):
    """(median, min, max) of the values that are not None, or Nones."""
    vals = [v for v in values if v is not None]
    if not vals:
        return (None, None, None)
    return (statistics.median(vals), min(vals), max(vals))


def fmt(v, digits=1):
    if v is None:
        return "-"
    return ("%%.%df" % digits) % v


def table(headers, rows):
    """A compact, right-aligned text table."""
    cells = [[str(h) for h in headers]] + [[str(c) for c in r] for r in rows]
    widths = [max(len(r[i]) for r in cells) for i in range(len(headers))]
    lines = []
    for n, r in enumerate(cells):
        lines.append("  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))))
        if n == 0:
            lines.append("  ".join("-" * w for w in widths))
    return "\n".join(lines)


def binary_labels(paths):
    """Short unique labels for the binaries under test."""
    labels = []
    for p in paths:
        base = os.path.basename(os.path.normpath(p))
        label = base if base not in labels else p
        labels.append(label)
    return labels


def check_binaries(paths):
    for p in paths:
        if not (os.path.isfile(p) and os.access(p, os.X_OK)):
            sys.exit("not an executable: %s" % p)
    return [os.path.abspath(p) for p in paths]


def _cpu_jiffies():
    with open("/proc/stat") as f:
        fields = [int(v) for v in f.readline().split()[1:]]
    idle = fields[3] + fields[4]  # idle + iowait
    return sum(fields[:8]) - idle, sum(fields[:8])


class MachineLoad:
    """How busy the whole machine was (every process, ours included) between
    construction and note()."""

    def __init__(self):
        self.start = _cpu_jiffies()
        self.t0 = time.monotonic()

    def note(self):
        busy, total = _cpu_jiffies()
        cpus = os.cpu_count()
        share = (busy - self.start[0]) / max(1, total - self.start[1])
        with open("/proc/loadavg") as f:
            load = " ".join(f.read().split()[:3])
        return "%d CPUs, on average %.2f of them busy over %.0f s (all processes); load average now %s; nice %d" % (
            cpus, share * cpus, time.monotonic() - self.t0, load, os.getpriority(os.PRIO_PROCESS, 0))


def parse_sizes(text):
    return [int(s.replace("_", "").replace("k", "000")) for s in text.split(",") if s]


def common_args(ap, sizes="0,10000,100000"):
    ap.add_argument("binaries", nargs="+", metavar="KORAVEL", help="koravel executables to compare")
    ap.add_argument("--sizes", default=sizes, help="numbers of reminders, comma-separated (default %(default)s; 10k ok)")
    ap.add_argument("--display", default=None,
                    help="run on this existing X display instead of starting Xvfb + openbox + trayer")
    ap.add_argument("--seed", type=int, default=1, help="seed of the generated reminders")
    ap.add_argument("--rules", type=float, default=0.0, metavar="SHARE",
                    help="also measure every binary on the same reminders with this share of them (0.1: one in "
                         "ten) carrying repeat rules beyond the six modes, in the same run (default: only without)")
    ap.add_argument("--nice", type=int, default=None,
                    help="niceness for the benchmark and all it starts (X server, window manager, the programs); "
                         "a negative one (root only) keeps other load on a shared machine out of the figures")


def prepare(args):
    """What every script does first: a SIGTERM cleans up; the niceness asked
    for, inherited by every process started from here on."""
    die_on_sigterm()
    if args.nice is not None:
        os.setpriority(os.PRIO_PROCESS, 0, args.nice)


def argument_parser(doc, **common):
    """The parser of a whole-program measurement: its text and the options all of them take."""
    ap = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    common_args(ap, **common)
    return ap


def parse_and_prepare(ap):
    """Reads the command line and prepares the run: (args, binaries, their labels, sizes).

    With --rules each binary comes twice, the second time labelled "+rules":
    rules_share(args, labels, b) tells which data a row runs on."""
    args = ap.parse_args()
    bins = check_binaries(args.binaries)
    labels = binary_labels(bins)
    if args.rules > 0:
        bins = [exe for exe in bins for _ in (0, 1)]
        labels = [label + suffix for label in labels for suffix in ("", RULES_SUFFIX)]
    sizes = parse_sizes(args.sizes)
    prepare(args)
    return args, bins, labels, sizes


RULES_SUFFIX = " +rules"


def rules_share(args, labels, b):
    """The share of reminders with repeat rules that row b runs on."""
    return args.rules if labels[b].endswith(RULES_SUFFIX) else 0.0


def run_order(binaries, run):
    """Interleaved: A B, then B A, and so on."""
    return list(enumerate(binaries)) if run % 2 == 0 else list(reversed(list(enumerate(binaries))))


def start_and_wait(session, watcher, k, timeout):
    """Starts k and waits for its main window; (pid, ms from exec to map, late flag) or (pid, None, None)."""
    mark = watcher.mark()
    pid = k.start()
    hit = watcher.wait_map(MAIN_TITLE, pid, timeout, mark)
    if hit is None:
        return pid, None, None
    return pid, (hit[0] - k.t_exec) * 1000.0, hit[2]


def report_failure(label, size, k, what):
    print("  ! %s, %d reminders: %s; stderr: %s" % (label, size, what, k.stderr_text().strip()[-300:] or "(empty)"),
          file=sys.stderr)

