#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test twice: a plain build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer, so a memory error fails.
# Warnings fail the build. Between the two, shellcheck checks the scripts and
# clang-tidy the program's sources, each when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
# A second run on the same machine compiles only what changed.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-test -j"$jobs"
echo "== Tests"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 300

if command -v shellcheck >/dev/null; then
  echo "== shellcheck"
  shellcheck -x tools/*.sh bench/*.sh
fi

if command -v run-clang-tidy >/dev/null; then
  echo "== clang-tidy"
  run-clang-tidy -quiet -p build-test -j "$jobs" "$PWD/src/" >build-test/clang-tidy.log 2>&1 ||
    { cat build-test/clang-tidy.log; exit 1; }
fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORAVEL_SANITIZE=ON -DKORAVEL_BUILD_BENCH=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$jobs"
echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600
