#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How far the window watcher's times lag behind the truth: a helper process
maps a titled top-level window and notes the moment just before it asks the
X server to map it; the watcher notes the MapNotify as the benchmarks do.
The difference (window manager + X server + watcher) bounds the error of the
start-up and latency figures.

    watcher_check.py [--runs 20] [--display DISPLAY]
"""

import argparse
import subprocess
import sys

sys.dont_write_bytecode = True
import kbench  # noqa: E402

HELPER = r"""
import sys, time
from Xlib import X, display
d = display.Display()
root = d.screen().root
w = root.create_window(10, 10, 200, 100, 0, X.CopyFromParent, X.InputOutput, X.CopyFromParent)
w.set_wm_name(sys.argv[1])
w.change_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"), 8, sys.argv[1].encode())
d.sync()
t = time.monotonic()
w.map()
d.flush()
print(repr(t), flush=True)
sys.stdin.read()
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=20)
    ap.add_argument("--display", default=None)
    ap.add_argument("--nice", type=int, default=None, help="niceness, as for the other scripts")
    args = ap.parse_args()
    kbench.prepare(args)
    lags = []
    load = kbench.MachineLoad()
    with kbench.Session(args.display) as session:
        watcher = kbench.Watcher(session.display)
        try:
            for run in range(args.runs):
                title = "watcher-check-%d" % run
                mark = watcher.mark()
                helper = subprocess.Popen(["/usr/bin/python3", "-c", HELPER, title], env=session.env(),
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
                try:
                    hit = watcher.wait_map(title, None, 10, mark)
                    asked = float(helper.stdout.readline())
                    if hit:
                        lags.append((hit[0] - asked) * 1000.0)
                finally:
                    helper.stdin.close()
                    kbench.stop_process(helper)
        finally:
            watcher.close()
    med, lo, hi = kbench.summary(lags)
    print("Watcher lag, map request to MapNotify noted (ms), %d runs: min %s, median %s, max %s; %s" % (
        len(lags), kbench.fmt(lo, 2), kbench.fmt(med, 2), kbench.fmt(hi, 2), load.note()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
