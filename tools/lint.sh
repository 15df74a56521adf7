#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# clang-tidy over the given folders (default: src and tests) with the checks
# in .clang-tidy, using the compilation database of BUILD_DIR (default
# build-test, configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON and built, so
# that the generated headers exist).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
shift || true
folders=("$@")
((${#folders[@]})) || folders=(src tests)
paths=()
for f in "${folders[@]}"; do paths+=("$PWD/$f/"); done
# Without the precompiled header, which only the compiler can use: each file
# is checked with the headers it includes itself.
mkdir -p "$build/tidy"
python3 tools/without_pch.py "$build/compile_commands.json" >"$build/tidy/compile_commands.json"
run-clang-tidy -quiet -p "$build/tidy" -j "$(nproc)" "${paths[@]}" >"$build/clang-tidy.log" 2>&1 ||
  { cat "$build/clang-tidy.log"; exit 1; }
