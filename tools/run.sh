#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Koravel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORAVEL_BUILD_TESTS=OFF -DKORAVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build --target koravel
exec ./build/src/koravel
