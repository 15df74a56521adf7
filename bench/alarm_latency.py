#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Alarm latency of the real program on the real clock: one reminder due at a
whole second among N others (all far from now); the time from the start of
that second (wall clock) to the popup window "Koravel－提醒窗" being mapped, and
to its first paint (the program, started with KORAVEL_PAINT_MARK set, writes
"koravel: popup painted <Unix seconds>" to stderr once that paint is handed
to the X server).

The due second is set a few seconds after the program is expected to have
finished starting (its start-up is timed once per binary and size first); a
run whose main window appears later than --margin/2 seconds before the due
second is thrown away and repeated.

    alarm_latency.py KORAVEL [KORAVEL ...] [--sizes 100000] [--runs 20] [--ini FILE] [--sync]

With --ini, that file is the program's Koravel.ini: a [Sync] group there has
the popup timed while the first sync of all the reminders runs (it starts
four seconds after the program, so give --margin 6 or more). --sync does
that against a Radicale server the script starts on 127.0.0.1: each run's
program has an account there (Koravel.ini [Sync]) and its first sync sends
all its reminders, new ones each run; the table then says in how many runs
the server heard the sync both before the due second and after the popup.
"""

import contextlib
import math
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True
import gen_data  # noqa: E402
import kbench  # noqa: E402


def main():
    ap = kbench.argument_parser(__doc__, sizes="100000")
    ap.add_argument("--runs", type=int, default=20, help="alarms measured per binary and size (default 20)")
    ap.add_argument("--margin", type=float, default=3.0,
                    help="seconds between the expected end of start-up and the due second (default 3)")
    ap.add_argument("--index", default="last", help="where the due reminder sits: first, middle, last or an index")
    ap.add_argument("--mode", type=int, default=0, choices=range(6), help="repeat mode of the due reminder")
    ap.add_argument("--timeout", type=float, default=30.0, help="seconds after the due second to wait for the popup")
    ap.add_argument("--ini", help="a Koravel.ini to start each timed run with")
    ap.add_argument("--sync", action="store_true",
                    help="each run with a sync account on a Radicale server of the script's own (--margin 6 or more)")
    args, bins, labels, sizes = kbench.parse_and_prepare(ap)
    if args.sync and args.ini:
        ap.error("--sync writes the Koravel.ini itself: give --ini or --sync")

    results = {}
    syncing = {}
    discarded = 0
    load = kbench.MachineLoad()
    with kbench.Session(args.display) as session, \
            (kbench.DavServer(session) if args.sync else contextlib.nullcontext()) as server:
        args.server = server
        watcher = kbench.Watcher(session.display)
        try:
            for size in sizes:
                plain = gen_data.far_records(size, args.seed)
                ruled = gen_data.with_rules(plain, args.rules, args.seed)
                data = [ruled if kbench.rules_share(args, labels, b) else (plain, None) for b in range(len(bins))]
                lead = {}
                # Time one start of each binary (also warms the caches) to place the due second.
                for b, exe in enumerate(bins):
                    with kbench.Koravel(session, exe, gen_data.file_bytes(data[b][0]), "warm", rule_files(data[b])) as k:
                        _, ms, _ = kbench.start_and_wait(session, watcher, k, 180)
                        if ms is None:
                            kbench.report_failure(labels[b], size, k, "no main window")
                            sys.exit(1)
                        lead[b] = ms / 1000.0
                    results[size, b] = []
                    syncing[size, b] = 0
                for run in range(args.runs):
                    for b, exe in kbench.run_order(bins, run):
                        for attempt in range(3):
                            latency = one_alarm(session, watcher, exe, data[b], args, lead, b, labels[b], size)
                            if latency is not None and latency[0] is not None:
                                results[size, b].append(latency[:2])
                                syncing[size, b] += latency[2]
                                break
                            discarded += 1
                    print("  %d reminders: run %d/%d: %s" % (size, run + 1, args.runs, "  ".join(
                        "%s %s/%s ms" % ((labels[b],) + tuple(
                            kbench.fmt(results[size, b][-1][k] if results[size, b] else None) for k in (0, 1)))
                        for b in range(len(bins)))), file=sys.stderr, flush=True)
        finally:
            watcher.close()
    note = load.note()

    print("Alarm latency: start of the due second (wall clock) to the popup mapped, and painted (ms)")
    print("due reminder at index %s among N others; %s; display %s" % (
        args.index, note, args.display or "own Xvfb+openbox+trayer"))
    rows = []
    for size in sizes:
        for b in range(len(bins)):
            row = [labels[b], size, len(results[size, b])]
            for k in (0, 1):
                med, lo, hi = kbench.summary([r[k] for r in results[size, b]])
                row += [kbench.fmt(lo), kbench.fmt(med), kbench.fmt(hi)]
            rows.append(row + ([syncing[size, b]] if args.sync else []))
    print(kbench.table(["binary", "others", "runs", "map min", "median", "max", "paint min", "median", "max"] +
                       (["syncing"] if args.sync else []), rows))
    print("paint: '-' where the program wrote no mark (a build without it)")
    if args.sync:
        print("syncing: runs in which the Radicale server on 127.0.0.1 heard the program's sync before the due "
              "second and again within 3 s after the popup was mapped")
    if args.rules:
        print("+rules: the same reminders, %g of them with repeat rules beyond the six modes" % args.rules)
    if discarded:
        print("note: %d run(s) thrown away and repeated (late start or no popup)" % discarded)
    return 0


def rule_files(data):
    """The files beside Vesk.Dat for (records, rule file text or None)."""
    return {gen_data.RULE_FILE: data[1]} if data[1] else None


def one_alarm(session, watcher, exe, data, args, lead, b, label, size):
    """(latency in ms, whether the sync ran at the popup) of one alarm, or None
    when the run does not count."""
    due = math.ceil(time.time() + lead[b] + args.margin)
    others = data[0]
    image = gen_data.file_bytes(gen_data.place(others, gen_data.due_record(due, args.mode), args.index))
    files = rule_files(data) or {}
    if args.server:
        files["Koravel.ini"] = args.server.settings()
    with kbench.Koravel(session, exe, image, "alarm", files) as k:
        if args.ini:
            shutil.copyfile(args.ini, os.path.join(k.dir, "Koravel.ini"))
        mark = watcher.mark()
        before = args.server.requests_seen() if args.server else 0
        pid = k.start({"KORAVEL_PAINT_MARK": "1"})
        main_hit = watcher.wait_map(kbench.MAIN_TITLE, pid, due - time.time() + args.timeout, mark)
        if main_hit is None:
            kbench.report_failure(label, size, k, "no main window")
            return None
        if main_hit[1] > due - args.margin / 2:
            # Started too late for a fair measurement; next time leave more room.
            lead[b] = max(lead[b], (main_hit[0] - k.t_exec)) * 1.5
            print("  ! %s, %d reminders: main window only %.2f s before the due second; repeated" % (
                label, size, due - main_hit[1]), file=sys.stderr)
            return None
        heard = None
        if args.server:
            while time.time() < due:
                heard = args.server.requests_seen()
                time.sleep(0.05)
        hit = watcher.wait_map(kbench.POPUP_TITLE, pid, due - time.time() + args.timeout, mark)
        if hit is None:
            kbench.report_failure(label, size, k, "no popup within %.0f s of the due second" % args.timeout)
            return None
        # Syncing at the popup: the sync had been heard before the due second
        # and is heard again after the popup (its first sync sends thousands).
        syncing = False
        if args.server and heard is not None and heard > before:
            end = time.time() + 3
            while not syncing and time.time() < end:
                syncing = args.server.requests_seen() > heard
                time.sleep(0.1)
        return (hit[1] - due) * 1000.0, painted(k, due, 2.0), syncing


def painted(k, due, wait):
    """ms from the due second to the popup's first paint, as the program
    wrote it on stderr; None when no mark comes within wait seconds."""
    deadline = time.monotonic() + wait
    while True:
        for line in k.stderr_text().splitlines():
            if line.startswith(PAINT_MARK):
                return (float(line[len(PAINT_MARK):]) - due) * 1000.0
        if time.monotonic() > deadline:
            return None
        time.sleep(0.02)


PAINT_MARK = "koravel: popup painted "


if __name__ == "__main__":
    sys.exit(main())
