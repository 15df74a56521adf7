#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Asks a running Koravel over its single-copy socket, every INTERVAL_MS for
SECONDS, whether it answers: connects, sends a line that is not "show" (so the
window stays as it is) and waits until the program closes the connection,
which it does from its event loop. The kernel takes the connection and the
line without the program, so the wait is how long the loop was busy. The
other way to ask, an X11 _NET_WM_PING (bench/mapwatch ping), goes through
the display server; burst.sh runs both at once.

    python3 bench/socket_ping.py DATA_FOLDER SECONDS INTERVAL_MS

Prints one line per answer, "EPOCH_SECONDS MILLISECONDS", then
"answers N unanswered M longest X ms" as mapwatch does.
"""
import hashlib
import os
import socket
import sys
import time


def socket_path(folder):
    """Where the copy for the folder listens: $XDG_RUNTIME_DIR/koravel-<hash>."""
    digest = hashlib.sha1(os.path.realpath(folder).encode()).hexdigest()[:16]
    run = os.environ.get("XDG_RUNTIME_DIR") or os.path.join("/tmp", "koravel-%d" % os.getuid())
    return os.path.join(run, "koravel-" + digest)


def ask(path, timeout):
    """Milliseconds until the program closed the connection, or None."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        client.settimeout(timeout)
        start = time.monotonic()
        try:
            client.connect(path)
            client.sendall(b"ping\n")
            while client.recv(64):
                pass
        except OSError:
            return None
        return (time.monotonic() - start) * 1000


def main():
    folder, seconds, interval = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]) / 1000
    path = socket_path(folder)
    end = time.monotonic() + seconds
    answers = unanswered = 0
    longest = 0.0
    next_ask = time.monotonic()
    while time.monotonic() < end:
        trip = ask(path, max(1.0, end - time.monotonic()))
        if trip is None:
            unanswered += 1
        else:
            answers += 1
            longest = max(longest, trip)
            print("%.3f %.1f" % (time.time(), trip), flush=True)
        next_ask += interval
        time.sleep(max(0.0, next_ask - time.monotonic()))
    print("answers %d unanswered %d longest %.1f ms" % (answers, unanswered, longest))


if __name__ == "__main__":
    main()
