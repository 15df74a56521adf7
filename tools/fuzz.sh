#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs it for the given number of seconds (600 unless told), one process.
# New inputs collect in build-fuzz/corpus; tests/fuzz/corpus seeds the run and
# is never written. Further arguments go to libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --fuzz
seconds=${1:-600}
shift || true

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORAVEL_FUZZ=ON -DKORAVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target koravel_fuzz
mkdir -p build-fuzz/corpus build-fuzz/findings
# Each input writes the data file a dozen times: a memory-backed folder keeps it fast.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm
exec ./build-fuzz/tests/koravel_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/findings/ "$@" build-fuzz/corpus tests/fuzz/corpus
