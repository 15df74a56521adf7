#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy over the files of a compilation database that lie in the
given folders, skipping each file whose last check passed on exactly what it
would check now.

What a file would check is its preprocessed text, every header it includes
being in it, and the whole text of each of our own files among those (their
comments hold the NOLINTs), together with its compile command, the checks'
configuration and clang-tidy's version. A change to a header therefore checks
again every file that includes it, and nothing else. A pass is kept as an
empty file named by that hash in the cache folder, so that worktrees and build
folders on one machine share their passes; the source folder is replaced in
what is hashed, so that the same source in another folder hashes the same.
(Preprocessing keeping the comments instead would cost seven times as much.)

Usage: tidy.py COMPILE_COMMANDS.JSON CACHE_DIR JOBS FOLDER...
Prints the output of each file that fails and exits with 1 if any did.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

# A pass unused this long is forgotten, so the cache does not grow forever.
KEEP_SECONDS = 30 * 24 * 3600
# The preprocessor's line markers: # LINE "FILE" FLAGS.
MARKER = re.compile(rb'^# \d+ "([^"]+)"', re.M)


def tidy_version():
    return subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True, check=True).stdout


def configurations(root):
    """The text of every .clang-tidy under root, as each file's checks come from the nearest one."""
    texts = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        if ".clang-tidy" in files:
            path = os.path.join(folder, ".clang-tidy")
            with open(path, encoding="utf-8") as f:
                texts.append(os.path.relpath(path, root) + "\n" + f.read())
    return "\n".join(sorted(texts))


def preprocess_command(entry):
    """The entry's compile command, made to print the preprocessed text."""
    args = shlex.split(entry["command"])
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD"):
            continue
        out.append(arg)
    return out + ["-E", "-o", "-"]


def key_of(entry, root, common):
    text = subprocess.run(
        preprocess_command(entry), cwd=entry["directory"], capture_output=True, check=False
    )
    if text.returncode != 0:
        return None  # let clang-tidy say what is wrong
    digest = hashlib.sha256()
    digest.update(common.encode())
    digest.update(entry["command"].replace(root, ".").encode())
    digest.update(os.path.relpath(entry["file"], root).encode())
    digest.update(text.stdout.replace(root.encode(), b"."))
    ours = set(MARKER.findall(text.stdout))
    for path in sorted(p for p in ours if p.startswith(root.encode() + b"/") and os.path.isfile(p)):
        with open(path, "rb") as f:
            digest.update(path.replace(root.encode(), b".") + b"\0" + f.read())
    return digest.hexdigest()


def check(entry, database_dir, root, common, cache):
    key = key_of(entry, root, common)
    stamp = os.path.join(cache, key) if key else None
    if stamp and os.path.exists(stamp):
        os.utime(stamp)
        return entry["file"], True, None
    run = subprocess.run(
        ["clang-tidy", "-quiet", "-p", database_dir, entry["file"]],
        capture_output=True,
        text=True,
        check=False,
    )
    if run.returncode != 0:
        return entry["file"], False, run.stdout + run.stderr
    if stamp:
        with open(stamp, "w", encoding="utf-8"):
            pass
    return entry["file"], False, None


def forget_old(cache):
    limit = time.time() - KEEP_SECONDS
    for name in os.listdir(cache):
        path = os.path.join(cache, name)
        if os.path.getmtime(path) < limit:
            os.remove(path)


def main(database, cache, jobs, folders):
    root = os.getcwd()
    prefixes = [os.path.join(os.path.abspath(f), "") for f in folders]
    with open(database, encoding="utf-8") as f:
        entries = {}
        for entry in json.load(f):
            path = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
            if any(path.startswith(p) for p in prefixes):
                entries.setdefault(path, dict(entry, file=path))
    os.makedirs(cache, exist_ok=True)
    common = tidy_version() + configurations(root)
    database_dir = os.path.dirname(os.path.abspath(database))
    failed = 0
    skipped = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(check, e, database_dir, root, common, cache) for e in entries.values()]
        for future in concurrent.futures.as_completed(futures):
            path, cached, output = future.result()
            skipped += cached
            if output is not None:
                failed += 1
                print(f"== {os.path.relpath(path, root)}\n{output}", flush=True)
    forget_old(cache)
    print(f"clang-tidy: {len(entries)} files, {skipped} unchanged since they passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]))
