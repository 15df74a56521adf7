#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# clang-tidy over the given folders (default: src, tests and bench) with the checks
# in .clang-tidy, using the compilation database of BUILD_DIR (default
# build-test, configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON and built, so
# that the generated headers exist). A file is checked again only when what
# it checks changed since it last passed (see tools/tidy.py); the passes are
# kept in KORAVEL_TIDY_CACHE (default ~/.cache/koravel-tidy), and an empty
# one checks everything.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
shift || true
folders=("$@")
((${#folders[@]})) || folders=(src tests bench)
cache=${KORAVEL_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/koravel-tidy}
# Without the precompiled header, which only the compiler can use: each file
# is checked with the headers it includes itself.
mkdir -p "$build/tidy"
python3 tools/without_pch.py "$build/compile_commands.json" >"$build/tidy/compile_commands.json"
python3 tools/tidy.py "$build/tidy/compile_commands.json" "$cache" "$(nproc)" "${folders[@]}" >"$build/clang-tidy.log" 2>&1 ||
  { cat "$build/clang-tidy.log"; exit 1; }
tail -n 1 "$build/clang-tidy.log"
