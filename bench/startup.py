#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up of the real program: milliseconds from exec to the main window
"Koravel" being mapped (MapNotify seen by an X client), then, after a settling
period, its resident memory (VmRSS, and the peak VmHWM), its anonymous private
memory (the heap as the kernel sees it: [heap] and file-less mappings, from
/proc/PID/smaps) and malloc's own bytes in use (malloc_stats() run through gdb).

    startup.py KORAVEL [KORAVEL ...] [--sizes 0,10000,100000] [--runs 10]
"""

import sys
import time

sys.dont_write_bytecode = True
import gen_data  # noqa: E402
import kbench  # noqa: E402


def main():
    ap = kbench.argument_parser(__doc__)
    ap.add_argument("--runs", type=int, default=10, help="measured starts per binary and size (default 10)")
    ap.add_argument("--warmup", type=int, default=1, help="unmeasured starts per binary and size first (default 1)")
    ap.add_argument("--settle", type=float, default=3.0, help="seconds after the map before memory is read")
    ap.add_argument("--malloc", choices=("first", "all", "none"), default="first",
                    help="read malloc's bytes in use through gdb in the first run, every run, or never")
    ap.add_argument("--timeout", type=float, default=180.0, help="give up on a start after this many seconds")
    args, bins, labels, sizes = kbench.parse_and_prepare(ap)

    results = {}  # (size, b) -> dict of lists
    late = 0
    load = kbench.MachineLoad()
    with kbench.Session(args.display) as session:
        watcher = kbench.Watcher(session.display)
        try:
            for size in sizes:
                data = gen_data.file_bytes(gen_data.far_records(size, args.seed))
                for b in range(len(bins)):
                    results[size, b] = {k: [] for k in ("ms", "cpu", "rss", "hwm", "anon", "used", "held")}
                for run in range(-args.warmup, args.runs):
                    for b, exe in kbench.run_order(bins, run):
                        with kbench.Koravel(session, exe, data, "start") as k:
                            pid, ms, was_late = kbench.start_and_wait(session, watcher, k, args.timeout)
                            cpu = kbench.cpu_ns(pid) / 1e6 if ms is not None else None
                            if ms is None:
                                kbench.report_failure(labels[b], size, k, "no main window")
                                continue
                            if run < 0:
                                continue
                            late += bool(was_late)
                            r = results[size, b]
                            r["ms"].append(ms)
                            r["cpu"].append(cpu)
                            time.sleep(args.settle)
                            if k.proc.poll() is not None:
                                kbench.report_failure(labels[b], size, k, "ended during the settling period")
                                continue
                            # The largest of five readings over a second, so a buffer the program
                            # holds for part of each second counts.
                            rss, anon = 0, 0
                            for i in range(5):
                                time.sleep(0.2 if i else 0)
                                rss = max(rss, kbench.vm_rss_kib(pid))
                                anon = max(anon, kbench.anon_heap_kib(pid))
                            r["rss"].append(rss / 1024.0)
                            r["anon"].append(anon / 1024.0)
                            r["hwm"].append(kbench.vm_hwm_kib(pid) / 1024.0)
                            if args.malloc == "all" or args.malloc == "first" and run == 0:
                                used, held = kbench.malloc_kib(pid, k.stderr_text)
                                r["used"].append(None if used is None else used / 1024.0)
                                r["held"].append(None if held is None else held / 1024.0)
                    if run >= 0:
                        print("  %d reminders: run %d/%d done" % (size, run + 1, args.runs), file=sys.stderr,
                              flush=True)
        finally:
            watcher.close()
    note = load.note()

    print("Start-up: exec to main window mapped (ms); memory from %.0f s after the map (medians)" % args.settle)
    print("%d measured runs per row after %d warm-up, interleaved; %s; display %s" % (
        args.runs, args.warmup, note, args.display or "own Xvfb+openbox+trayer"))
    rows = []
    for size in sizes:
        for b in range(len(bins)):
            r = results[size, b]
            med, lo, hi = kbench.summary(r["ms"])
            rows.append([labels[b], size, len(r["ms"]), kbench.fmt(med), kbench.fmt(lo), kbench.fmt(hi)] +
                        [kbench.fmt(kbench.summary(r[k])[0]) for k in ("cpu", "rss", "hwm", "anon", "used", "held")])
    print(kbench.table(["binary", "reminders", "runs", "median", "min", "max", "CPU ms", "VmRSS", "VmHWM", "anon",
                        "malloc used", "malloc held"], rows))
    print("median/min/max: wall ms from exec to the main window's MapNotify; CPU ms: the process's CPU time\n"
          "(all threads) when the map was seen. Memory in MiB, the largest of 5 readings over 1 s: VmRSS, and\n"
          "anon = private resident pages of [heap] and file-less mappings (smaps); VmHWM = peak RSS since exec;\n"
          "malloc used/held = malloc_stats() totals over all arenas and mmapped blocks, through gdb%s." % (" (first run only)" if args.malloc == "first" else ""))
    if late:
        print("note: %d maps were seen only after the fact (window mapped before the watcher selected it)" % late)
    return 0


if __name__ == "__main__":
    sys.exit(main())
