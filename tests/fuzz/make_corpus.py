#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the crafted part of the fuzz corpus (tests/fuzz/corpus/<name>).

Each file is a data file; its last byte also picks the harness's choices
(tests/fuzz/harness.h). Files the fuzzer found keep their hash names and are
not written here.
"""
import datetime
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")
EPOCH = datetime.datetime(1899, 12, 30)


def moment(text):
    """'yyyy-mm-dd hh:mm:ss[.fff]' -> days since 1899-12-30."""
    fmt = "%Y-%m-%d %H:%M:%S.%f" if "." in text else "%Y-%m-%d %H:%M:%S"
    delta = datetime.datetime.strptime(text, fmt) - EPOCH
    return delta.days + (delta.seconds + delta.microseconds / 1e6) / 86400.0


def gbk(text):
    return text.encode("gbk")


def record(title=b"r", mode=2, set_time=b"0615120000", next_time=0.0, content=b"", active=1, raw_title=None,
           raw_content=None, raw_set_time=None, last=0):
    """320 bytes; last sets Content[255], the file's last byte when the record ends it."""
    t = raw_title if raw_title is not None else title[:31].ljust(32, b"\0")
    s = raw_set_time if raw_set_time is not None else set_time[:15].ljust(16, b"\0")
    c = raw_content if raw_content is not None else content[:255].ljust(256, b"\0")
    c = c[:255] + bytes([last]) if raw_content is None else c
    body = t + bytes([active]) + b"\0\0\0" + struct.pack("<i", mode) + s + struct.pack("<d", next_time) + c
    assert len(body) == 320
    return body


def header(count, signature=b"VQ\0\0"):
    return struct.pack("<I", count) + signature


def data_file(records, count=None, signature=b"VQ\0\0", tail=b""):
    return header(len(records) if count is None else count, signature) + b"".join(records) + tail


def daily(title, when, mode=2, last=0, content=b""):
    return record(title=title, mode=mode, next_time=moment(when), content=content, last=last)


FILES = {}

# Too short for a header, a header alone, signatures that are not ours.
FILES["empty"] = b""
FILES["no-file"] = b"\x00"
FILES["short-3"] = b"VQ\0"
FILES["short-7"] = header(1)[:7]
FILES["header-only"] = header(0)
FILES["header-count-1"] = header(1)
FILES["header-reserved-byte"] = header(0, b"VQ\0\x7f")
FILES["wrong-signature"] = data_file([daily(b"a", "2026-06-15 12:00:00")], signature=b"VX\0\0")
FILES["wrong-signature-third-byte"] = data_file([daily(b"a", "2026-06-15 12:00:00")], signature=b"VQ1\0")
# Count disagreeing with the records.
FILES["count-0-junk"] = header(0) + bytes((i * 37) & 0xFF for i in range(700))
FILES["count-beyond-records"] = data_file(
    [daily(b"one", "2026-06-15 12:00:00"), daily(b"two", "2026-06-15 12:00:05")], count=5)
FILES["count-huge"] = data_file([daily(b"one", "2026-06-15 12:00:00")], count=0xFFFFFFFF)
FILES["partial-record"] = data_file([daily(b"one", "2026-06-15 12:00:00")], count=2, tail=b"\x01" * 100)
FILES["short-tail"] = data_file([daily(b"one", "2026-06-15 12:00:00"), daily(b"two", "2026-06-16 12:00:00")],
                                tail=b"tail" * 25)
# Damaged moments beside sound ones.
for name, value in [("nan", math.nan), ("inf", math.inf), ("minus-inf", -math.inf), ("huge", 1e300),
                    ("negative", -1e6), ("denormal", 5e-324), ("beyond-9999", moment("9999-12-31 00:00:00") + 1)]:
    FILES["moment-" + name] = data_file([daily(b"sound", "2026-06-15 12:00:00"),
                                         record(title=b"damaged", next_time=value),
                                         daily(b"after", "2026-06-15 12:00:01")])
FILES["moment-zero"] = data_file([record(title=b"zero", mode=5, next_time=0.0)])
FILES["moment-year-1"] = data_file([record(title=b"first", mode=0, next_time=moment("0001-01-01 00:00:00"))])
FILES["moment-last-ms"] = data_file([record(title=b"last", mode=0, next_time=moment("9999-12-31 23:59:59.999"))])
FILES["moment-9000"] = data_file([daily(b"far", "8999-12-31 23:59:59", mode=0)])
FILES["moment-1970"] = data_file([daily(b"epoch", "1970-01-01 00:00:00", mode=1)])
FILES["moment-ms-rounding"] = data_file([daily(b"round", "2026-06-15 11:59:59.9996"),
                                         daily(b"half", "2026-06-15 12:00:00.5")])
FILES["moment-only-damaged"] = data_file([record(title=b"nan", next_time=math.nan)])
# Every mode, and modes that are none.
FILES["modes-all"] = data_file([daily(b"mode %d" % m, "2026-06-15 12:00:00", mode=m) for m in range(6)])
FILES["modes-invalid"] = data_file([daily(b"mode %d" % m, "2026-06-15 12:00:00", mode=m)
                                    for m in (-1, 6, 0x7FFFFFFF, -0x80000000)] +
                                   [daily(b"past", "2026-06-01 12:00:00", mode=7)])
FILES["modes-past-due"] = data_file([daily(b"past %d" % m, "2026-06-%02d 08:30:00" % (m + 1), mode=m)
                                     for m in range(6)] + [daily(b"now", "2026-06-15 12:00:00")])
# 29 February, month ends, year ends.
FILES["leap-yearly"] = data_file([daily(b"leap", "2028-02-29 09:00:00", mode=5)])
FILES["leap-once"] = data_file([daily(b"leap", "2024-02-29 09:00:00", mode=0)])
FILES["leap-monthly"] = data_file([daily(b"jan 31", "2024-01-31 10:00:00", mode=4),
                                   daily(b"feb 29", "2024-02-29 10:00:00", mode=4),
                                   daily(b"mar 31", "2023-03-31 10:00:00", mode=4)])
FILES["leap-past-due"] = data_file([daily(b"now", "2027-03-01 00:00:00"),
                                    daily(b"leap", "2024-02-29 23:59:59", mode=5),
                                    daily(b"month", "2027-01-31 23:59:59", mode=4)])
FILES["year-end"] = data_file([daily(b"hourly", "2026-12-31 23:00:00", mode=1),
                               daily(b"daily", "2026-12-31 23:59:59", mode=2),
                               daily(b"weekly", "2026-12-28 23:59:59", mode=3)])
# Texts that fill their slots without a zero, and GBK texts.
FILES["texts-without-zero"] = data_file([record(raw_title=b"T" * 32, raw_set_time=b"9" * 16, raw_content=b"C" * 256,
                                                 next_time=moment("2026-06-15 12:00:00"))])
FILES["texts-gbk"] = data_file([daily(gbk("开会"), "2026-06-15 12:00:00", content=gbk("三楼会议室\r\n带上报告")),
                                daily(b"\xff\xfe\x81", "2026-06-15 12:00:00", content=b"\x80\x80")])
FILES["texts-empty"] = data_file([record(title=b"", set_time=b"", next_time=moment("2026-06-15 12:00:00"))])
# Ordinary files; the last byte picks the deleted row, the archive, a clock set back and a long tail.
three = [daily(b"daily", "2026-06-15 12:00:00", content=b"first"),
         daily(b"once", "2026-06-01 08:00:00", mode=0, content=b"second"),
         daily(b"weekly", "2026-06-20 07:30:00", mode=3, content=b"third")]
FILES["normal-three"] = data_file(three)
FILES["normal-one"] = data_file([daily(b"alone", "2026-06-15 12:00:00", content=b"text")])
FILES["normal-same-second"] = data_file([daily(b"a", "2026-06-15 12:00:00"), daily(b"b", "2026-06-15 12:00:00"),
                                         daily(b"c", "2026-06-15 12:00:00", mode=1)])
twelve = [daily(b"r%d" % i, "2026-06-%02d %02d:00:00" % (10 + i, i), mode=i % 6) for i in range(12)]
FILES["normal-twelve"] = data_file(twelve)
for name, control in [("last-ringing", 0x01), ("fixed-clock", 0x02), ("all-caught-up", 0x03),
                      ("delete-row-2-archive", 0x08 | 0x20), ("clock-set-back", 0x40), ("long-tail", 0x80),
                      ("long-tail-archive", 0x80 | 0x20 | 0x04), ("everything", 0xFF)]:
    records = three[:-1] + [daily(b"weekly", "2026-06-20 07:30:00", mode=3, content=b"third", last=control)]
    FILES["control-" + name] = data_file(records)
FILES["long-tail-count-beyond"] = data_file([daily(b"one", "2026-06-15 12:00:00", last=0x80)], count=3)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print("%d files, %d bytes" % (len(FILES), sum(len(d) for d in FILES.values())), file=sys.stderr)


if __name__ == "__main__":
    main()
