#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a Koravel data file (Vesk.Dat) for the whole-program benchmarks.

N reminders of every repeat mode with GBK titles and texts, their moments
spread over the coming year but never sooner than --far-days from now, and
optionally reminders due at given wall-clock seconds; with --rules a share of
them carry repeat rules beyond the six modes (Koravel-rules.json beside the
data file).

    gen_data.py OUT [-n N] [--rules SHARE] [--due WHEN ...] [--due-index last|first|middle|K]

OUT is a folder (Vesk.Dat is written inside it) or a file path. WHEN is a
Unix time in whole seconds, "+S" for S seconds from now (rounded up to the
next whole second), or "hh:mm:ss" local time (today, or tomorrow when past).
The due reminders come in addition to the N others.
"""

import argparse
import datetime
import json
import math
import os
import random
import struct
import sys
import time

HEADER = struct.Struct("<I4s")
RECORD = struct.Struct("<32sB3xi16sd256s")
assert HEADER.size == 8 and RECORD.size == 320
SIGNATURE = b"VQ\0\0"
DAY_ZERO = datetime.datetime(1899, 12, 30)

MODES = ("once", "hourly", "daily", "weekly", "monthly", "yearly")

_TITLES = ("开会", "给妈妈打电话", "交水电费", "取快递", "项目周报", "体检预约", "还信用卡", "续费域名",
           "吃药", "生日：小王", "Team sync", "备份硬盘", "交房租", "接孩子放学", "买菜", "健身房")
_SENTENCES = ("记得带上会议材料。", "地点在三楼东侧会议室。", "别忘了提前十分钟出发！", "Call back before 6 pm.",
              "上次的问题还没有解决，需要再确认一遍。", "带身份证和医保卡。", "网银转账即可，备注写清楚姓名。",
              "天气预报说有雨，带伞。", "顺便把旧书还给图书馆。", "密码在抽屉里的小本子上。")


def _fit(text, limit):
    """The text in GBK, cut at a character boundary to at most limit bytes."""
    data = text.encode("gbk")
    while len(data) > limit:
        text = text[:-1]
        data = text.encode("gbk")
    return data


def moment_of(local):
    """A naive local datetime as a moment: days since 1899-12-30, fraction = time of day."""
    delta = local - DAY_ZERO
    return (delta.days * 86400 + delta.seconds) / 86400.0


def set_time_of(local):
    return local.strftime("%m%d%H%M%S").encode("ascii")


def record(title, mode, local, content):
    return RECORD.pack(_fit(title, 31), 1, mode, set_time_of(local), moment_of(local), _fit(content, 255))


def parse_when(text, now=None):
    """Unix second at which a reminder is due, from "EPOCH", "+S" or "hh:mm:ss"."""
    now = time.time() if now is None else now
    if text.startswith("+"):
        return math.ceil(now + float(text[1:]))
    if ":" in text:
        h, m, s = (int(part) for part in text.split(":"))
        today = datetime.datetime.fromtimestamp(now).replace(hour=h, minute=m, second=s, microsecond=0)
        when = today.timestamp()
        return int(when if when > now else (today + datetime.timedelta(days=1)).timestamp())
    return int(text)


def far_records(count, seed=1, far_days=2.0, now=None):
    """count records whose moments lie between far_days and a year from now."""
    rng = random.Random(seed)
    now = time.time() if now is None else now
    start = int(now + far_days * 86400)
    span = 360 * 86400
    out = bytearray()
    for i in range(count):
        local = datetime.datetime.fromtimestamp(start + rng.randrange(span))
        title = "%s %d" % (_TITLES[i % len(_TITLES)], i)
        parts = rng.sample(_SENTENCES, rng.randint(1, 3))
        content = ("\r\n" if i % 3 == 0 else "").join(parts) + " #%d" % i
        out += record(title, i % len(MODES), local, content)
    return bytes(out)


_WEEKDAYS = ("MO", "TU", "WE", "TH", "FR", "SA", "SU")


def _rule_for(kind, local):
    """(RRULE, nearest mode) of the kind, made so that local is its first moment."""
    wd = _WEEKDAYS[local.weekday()]
    nth = (local.day - 1) // 7 + 1
    nth = -1 if nth == 5 else nth
    return (
        ("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" if local.weekday() < 5 else "FREQ=WEEKLY;BYDAY=SA,SU", 2),
        ("FREQ=WEEKLY;BYDAY=%s,%s" % (wd, _WEEKDAYS[(local.weekday() + 3) % 7]), 2),
        ("FREQ=MONTHLY;BYDAY=%d%s" % (nth, wd), 4),
        ("FREQ=DAILY;INTERVAL=3", 2),
        ("FREQ=HOURLY;INTERVAL=2", 1),
        ("FREQ=MINUTELY;INTERVAL=15", 1),
        ("FREQ=YEARLY;BYMONTH=%d;BYDAY=%d%s" % (local.month, nth, wd), 5),
        ("FREQ=DAILY;COUNT=5", 2),
        ("FREQ=WEEKLY;INTERVAL=2;BYDAY=%s;COUNT=20" % wd, 3),
    )[kind % 9]


def with_rules(records, share, seed=1):
    """Gives every 1/share-th record (share 0.1: one in ten) an id and a repeat
    rule beyond the six modes, whose first moment is the record's own: (records,
    the rule file's JSON text). The record keeps the rule's nearest mode, as
    the program saves it, so builds that know no rules still ring it."""
    if share <= 0:
        return records, None
    rng = random.Random(seed + 7)
    out = bytearray(records)
    rules = {}
    count = len(records) // RECORD.size
    step = 1.0 / share
    taken = set()
    k = 0.0
    while int(k) < count:
        i = int(k)
        k += step
        title, active, _, set_time, moment, content = RECORD.unpack_from(out, i * RECORD.size)
        local = DAY_ZERO + datetime.timedelta(seconds=round(moment * 86400))
        text, mode = _rule_for(i, local)
        ident = 0
        while ident == 0 or ident in taken:
            ident = rng.getrandbits(64)
        taken.add(ident)
        set_text = set_time.rstrip(b"\0")
        # The id: its low three bytes in the record's reserved bytes, the high
        # five behind the set time's terminating zero.
        raw = RECORD.pack(title, active, mode, set_text + b"\0" + ident.to_bytes(8, "little")[3:], moment, content)
        raw = raw[:33] + ident.to_bytes(8, "little")[:3] + raw[36:]
        out[i * RECORD.size:(i + 1) * RECORD.size] = raw
        rules["%016x" % ident] = {"rrule": text, "start": local.strftime("%Y-%m-%d %H:%M:%S"), "mode": mode,
                                  "set": set_text.decode("ascii")}
    return bytes(out), json.dumps(rules, indent=1)


RULE_FILE = "Koravel-rules.json"


def due_record(when, mode=0, label="到点提醒"):
    local = datetime.datetime.fromtimestamp(int(when))
    return record(label, mode, local, "这条提醒在 %s 到期。" % local.strftime("%Y-%m-%d %H:%M:%S"))


def place(records, extra, index):
    """Inserts the extra records (bytes, whole records) at index: first, middle, last or a number."""
    count = len(records) // RECORD.size
    at = {"first": 0, "middle": count // 2, "last": count}.get(index)
    at = min(int(index), count) if at is None else at
    return records[:at * RECORD.size] + extra + records[at * RECORD.size:]


def file_bytes(records):
    return HEADER.pack(len(records) // RECORD.size, SIGNATURE) + records


def write_file(out, data):
    path = os.path.join(out, "Vesk.Dat") if os.path.isdir(out) else out
    with open(path, "wb") as f:
        f.write(data)
    return path


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out", help="folder to hold Vesk.Dat, or a file path")
    ap.add_argument("-n", "--count", type=int, default=0, help="reminders far from now (default 0)")
    ap.add_argument("--due", action="append", default=[], metavar="WHEN",
                    help="add a reminder due at WHEN (Unix seconds, +S, hh:mm:ss); may be repeated")
    ap.add_argument("--due-index", default="last", help="where the due reminders go: first, middle, last or an index")
    ap.add_argument("--due-mode", type=int, default=0, choices=range(6), help="repeat mode of the due reminders")
    ap.add_argument("--far-days", type=float, default=2.0, help="no far reminder is due sooner than this (days)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--rules", type=float, default=0.0, metavar="SHARE",
                    help="this share of the far reminders (0.1: one in ten) carry repeat rules beyond the six modes, "
                         "written to %s beside the data file" % RULE_FILE)
    args = ap.parse_args(argv)

    now = time.time()
    records, rules = with_rules(far_records(args.count, args.seed, args.far_days, now), args.rules, args.seed)
    dues = [parse_when(w, now) for w in args.due]
    extra = b"".join(due_record(w, args.due_mode) for w in dues)
    path = write_file(args.out, file_bytes(place(records, extra, args.due_index)))
    if rules is not None:
        with open(os.path.join(os.path.dirname(path), RULE_FILE), "w") as f:
            f.write(rules)
    total = args.count + len(dues)
    print("%s: %d reminders (%d bytes)" % (path, total, 8 + total * RECORD.size))
    for w in dues:
        print("  due at %s (%d)" % (datetime.datetime.fromtimestamp(w).strftime("%Y-%m-%d %H:%M:%S"), w))
    return 0


if __name__ == "__main__":
    sys.exit(main())
