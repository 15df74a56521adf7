#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything once, with AddressSanitizer and UndefinedBehaviorSanitizer
# and warnings as errors, and runs every test in that build, so a memory error
# or undefined behaviour fails a test. Then shellcheck checks the scripts and
# clang-tidy the program's sources and the tests, each when it is installed;
# clang-tidy checks only the files whose preprocessed text changed since they
# last passed on this machine (tools/tidy.py), so keep its cache
# (KORAVEL_TIDY_CACHE, default ~/.cache/koravel-tidy) between runs as ccache's.
# clang-tidy runs alongside the build and the tests, on what they leave idle.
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

# clang-tidy needs the sources and the generated headers alone, so it starts
# once moc has run, at the lowest priority: it takes what the build and the
# tests leave of the processors (links, tests waiting for their servers) and
# slows them hardly at all; what is left of it runs after them.
lint_pid=
if command -v clang-tidy >/dev/null; then
  mapfile -t generated < <(ninja -C build-asan -t targets all | sed -n 's/^\([A-Za-z0-9_]*_autogen\): .*/\1/p')
  cmake --build build-asan -j"$jobs" --target "${generated[@]}" >/dev/null
  setsid nice -n 19 bash tools/lint.sh build-asan src tests >build-asan/lint.out 2>&1 &
  lint_pid=$!
  # Its own process group, so that a failing build or test ends it too.
  trap 'kill -- "-$lint_pid" 2>/dev/null || true' EXIT
fi

cmake --build build-asan -j"$jobs"
echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600

if command -v shellcheck >/dev/null; then
  echo "== shellcheck"
  shellcheck -x tools/*.sh bench/*.sh
fi

if [[ -n "$lint_pid" ]]; then
  echo "== clang-tidy"
  status=0
  wait "$lint_pid" || status=$?
  trap - EXIT
  cat build-asan/lint.out
  exit "$status"
fi
