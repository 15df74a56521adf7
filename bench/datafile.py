#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a Koravel data file (Vesk.Dat) of daily reminders due at one moment,
for the whole-program measurements in bench/*.sh, and tells afterwards where
their moments went.

    python3 bench/datafile.py FOLDER/Vesk.Dat COUNT EPOCH_SECONDS [TITLE]
    python3 bench/datafile.py --check FOLDER/Vesk.Dat EPOCH_SECONDS

Every reminder is due at the given second (local time); titles are TITLE
followed by a number, in GBK like the program's own. --check counts the
reminders moved on by exactly one day (rung once), left where they were, and
anything else.
"""
import datetime
import struct
import sys


def moment(epoch):
    # Days since 1899-12-30 00:00 local time, the fraction the time of day.
    local = datetime.datetime.fromtimestamp(epoch)
    return (local - datetime.datetime(1899, 12, 30)).total_seconds() / 86400.0


def slot(text, size):
    data = text.encode("gbk")[: size - 1]
    return data + b"\0" * (size - len(data))


def check(path, epoch):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<I", data, 0)[0]
    due = moment(epoch)
    once = stayed = other = 0
    for i in range(count):
        (next_time,) = struct.unpack_from("<d", data, 8 + i * 320 + 56)
        seconds = round((next_time - due) * 86400)
        if seconds == 86400:
            once += 1
        elif seconds == 0:
            stayed += 1
        else:
            other += 1
    print("reminders %d: moved on one day %d, not moved %d, other %d" % (count, once, stayed, other))
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--check":
        return check(argv[2], int(argv[3]))
    if len(argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    path, count, epoch = argv[1], int(argv[2]), int(argv[3])
    title = argv[4] if len(argv) == 5 else "提醒"
    local = datetime.datetime.fromtimestamp(epoch)
    set_time = local.strftime("%m%d%H%M%S")
    with open(path, "wb") as f:
        f.write(struct.pack("<I", count) + b"VQ\0\0")
        for i in range(count):
            f.write(slot("%s %d" % (title, i), 32))
            f.write(b"\1\0\0\0")
            f.write(struct.pack("<i", 2))  # daily
            f.write(slot(set_time, 16))
            f.write(struct.pack("<d", moment(epoch)))
            f.write(slot("第 %d 条提醒的内容" % i, 256))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
