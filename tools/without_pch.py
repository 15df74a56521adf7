#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints a compilation database without the precompiled-header options.

The compiler's precompiled header is of no use to clang-tidy, which would
otherwise parse the whole header list in front of every file.
"""
import json
import re
import sys

PCH = re.compile(r"\s+-Winvalid-pch|\s+-include\s+\S*cmake_pch\.hxx")


def main(path):
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        entry["command"] = PCH.sub("", entry["command"])
    json.dump(entries, sys.stdout, indent=1)


if __name__ == "__main__":
    main(sys.argv[1])
