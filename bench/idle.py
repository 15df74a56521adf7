#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Idle cost of the real program with nothing due: after it has started and
settled, CPU time per second of wall time (ms/s, summed over all its threads
from /proc/PID/task/*/schedstat, nanosecond resolution) and wake-ups per
second (voluntary + involuntary context switches summed over
/proc/PID/task/*/status), each thread followed by its id so that threads ending
during the window (Qt's pool threads expire after 30 s idle) do not skew the sums. No reminder is due for at least two days.

With --sync the program has a sync account (Koravel.ini [Sync], Interval
15 minutes) on a Radicale server of the script's own on 127.0.0.1; the window
starts only once the first sync has ended (the server has been quiet for
--settle seconds), so the figures are the idle program's between syncs.
--threads prints each thread's wake-ups of the last run.

    idle.py KORAVEL [KORAVEL ...] [--sizes 0,10000,100000] [--duration 60] [--sync] [--rules 0.1]
"""

import contextlib

import sys
import time

sys.dont_write_bytecode = True
import gen_data  # noqa: E402
import kbench  # noqa: E402


def main():
    ap = kbench.argument_parser(__doc__)
    ap.add_argument("--duration", type=float, default=60.0, help="seconds measured per run (default 60)")
    ap.add_argument("--settle", type=float, default=10.0, help="seconds after the map before measuring (default 10)")
    ap.add_argument("--runs", type=int, default=1, help="runs per binary and size (default 1)")
    ap.add_argument("--timeout", type=float, default=180.0, help="give up on a start after this many seconds")
    ap.add_argument("--sync", action="store_true", help="with a sync account on a Radicale server of its own")
    ap.add_argument("--threads", action="store_true", help="print each thread's wake-ups")
    args, bins, labels, sizes = kbench.parse_and_prepare(ap)

    results = {}
    load = kbench.MachineLoad()
    with kbench.Session(args.display) as session, \
            (kbench.DavServer(session) if args.sync else contextlib.nullcontext()) as server:
        watcher = kbench.Watcher(session.display)
        try:
            for size in sizes:
                plain = gen_data.far_records(size, args.seed)
                ruled = gen_data.with_rules(plain, args.rules, args.seed)
                for b in range(len(bins)):
                    results[size, b] = {"cpu": [], "wake": [], "invol": [], "threads": [], "rss": []}
                for run in range(args.runs):
                    for b, exe in kbench.run_order(bins, run):
                        records, rules = ruled if kbench.rules_share(args, labels, b) else (plain, None)
                        files = {gen_data.RULE_FILE: rules} if rules else {}
                        if server:
                            files["Koravel.ini"] = server.settings()
                        with kbench.Koravel(session, exe, gen_data.file_bytes(records), "idle", files) as k:
                            pid, ms, _ = kbench.start_and_wait(session, watcher, k, args.timeout)
                            if ms is None:
                                kbench.report_failure(labels[b], size, k, "no main window")
                                continue
                            time.sleep(args.settle)
                            if server:
                                # The first sync over: the server heard nothing for the settling time.
                                seen = -1
                                while seen != server.requests_seen():
                                    seen = server.requests_seen()
                                    time.sleep(args.settle)
                                synced = seen
                            threads0 = kbench.thread_count(pid)
                            counters, t0 = kbench.TaskCounters(pid), time.monotonic()
                            end = t0 + args.duration
                            while time.monotonic() < end:
                                time.sleep(min(0.5, max(0.0, end - time.monotonic())))
                                counters.sample()
                            t1 = time.monotonic()
                            if k.proc.poll() is not None:
                                kbench.report_failure(labels[b], size, k, "ended while measured")
                                continue
                            cpu, vol, invol = counters.totals()
                            if server and server.requests_seen() != synced:
                                print("  ! %d request(s) to the server while measured" % (
                                    server.requests_seen() - synced), file=sys.stderr)
                            if args.threads:
                                for name, tid, wakes in counters.by_thread():
                                    print("    thread %s (%d): %d wake-ups" % (name, tid, wakes), file=sys.stderr)
                            r = results[size, b]
                            r["cpu"].append(cpu / 1e6 / (t1 - t0))
                            r["wake"].append((vol + invol) / (t1 - t0))
                            r["invol"].append(invol / (t1 - t0))
                            r["threads"].append("%d-%d" % (threads0, kbench.thread_count(pid)))
                            r["rss"].append(kbench.vm_rss_kib(pid) / 1024.0)
                        print("  %s, %d reminders, run %d/%d: %.2f ms/s, %.2f wake-ups/s" % (
                            labels[b], size, run + 1, args.runs, r["cpu"][-1], r["wake"][-1]),
                            file=sys.stderr, flush=True)
        finally:
            watcher.close()
    note = load.note()

    print("Idle: %.0f s measured after %.0f s settling; CPU ms per s and wake-ups per s, all threads" % (
        args.duration, args.settle))
    print("%d run(s) per row, interleaved; %s; display %s" % (
        args.runs, note, args.display or "own Xvfb+openbox+trayer"))
    if args.sync:
        print("with a sync account (Interval 15) on Radicale at 127.0.0.1; measured after its first sync")
    if args.rules:
        print("+rules: the same reminders, %g of them with repeat rules beyond the six modes" % args.rules)
    rows = []
    for size in sizes:
        for b in range(len(bins)):
            r = results[size, b]
            cpu, wake = kbench.summary(r["cpu"]), kbench.summary(r["wake"])
            row = [labels[b], size, len(r["cpu"]), kbench.fmt(cpu[0], 2), kbench.fmt(wake[0], 2)]
            if args.runs > 1:
                row[3] += " (%s-%s)" % (kbench.fmt(cpu[1], 2), kbench.fmt(cpu[2], 2))
                row[4] += " (%s-%s)" % (kbench.fmt(wake[1], 2), kbench.fmt(wake[2], 2))
            row += [kbench.fmt(kbench.summary(r["invol"])[0], 2), ",".join(sorted(set(r["threads"]))) or "-",
                    kbench.fmt(kbench.summary(r["rss"])[0])]
            rows.append(row)
    print(kbench.table(["binary", "reminders", "runs", "CPU ms/s", "wake-ups/s", "invol./s", "threads", "VmRSS MiB"],
                       rows))
    print("wake-ups: voluntary + involuntary context switches (median (min-max)); invol./s: the involuntary part\n"
          "alone (preemption, grows with other load). threads: live threads at the start and at the end of the\n"
          "window (each is followed by its id, sampled every 0.5 s, so one that ends keeps what it used).")
    return 0


if __name__ == "__main__":
    sys.exit(main())
