#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two starts at the same moment on one data folder, PAIRS times for each thing
# a folder may hold at the lock's path (nothing, a dead process's lock, a
# garbled one, an empty one, a link to nowhere): prints for each how the pairs
# ended ("AO": one ran and the other found it; "OO": two copies ran). The
# starts are forked from the single-copy test, which does the same with fewer
# pairs in every test run; it uses temporary folders only.
#
#   bench/double_start.sh BUILD [PAIRS]    e.g. bench/double_start.sh build-test 200
set -euo pipefail
build=$1 pairs=${2:-200}
KORAVEL_START_PAIRS=$pairs QT_QPA_PLATFORM=offscreen \
  "$build/tests/singleinstance_test" --gtest_filter='SingleInstance.TwoStartsAtOnceMakeOneCopyWhateverLockIsLeft' |
  grep -E '^[a-z].*: |OK|FAILED'
