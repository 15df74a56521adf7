#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything once, with AddressSanitizer and UndefinedBehaviorSanitizer
# and warnings as errors, and runs every test in that build, so a memory error
# or undefined behaviour fails a test. Then shellcheck checks the scripts and
# clang-tidy the program's sources, each when it is installed
# (tools/lint.sh also checks the tests and benchmarks, the slower way).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
# A second run on the same machine compiles only what changed.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# What ccache must overlook for a precompiled header to be cached at all.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORAVEL_SANITIZE=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$jobs"
echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600

if command -v shellcheck >/dev/null; then
  echo "== shellcheck"
  shellcheck -x tools/*.sh bench/*.sh
fi

if command -v run-clang-tidy >/dev/null; then
  echo "== clang-tidy"
  bash tools/lint.sh build-asan src
fi
