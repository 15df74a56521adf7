#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a clean Release build in build-pkg/ and prints
# its path (Debian 12, as root). Build output goes to standard error, so
#   deb=$(bash tools/package.sh)
# holds the path alone.
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-dev and file: CPack computes the package's library dependencies with them.
bash tools/setup.sh dpkg-dev file >&2
rm -rf build-pkg
{
  cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORAVEL_BUILD_TESTS=OFF -DKORAVEL_BUILD_BENCH=OFF
  cmake --build build-pkg -j"$(nproc)"
  (cd build-pkg && cpack -G DEB)
} >&2
debs=(build-pkg/koravel_*.deb)
[[ -f ${debs[0]} ]] || { echo "no package was made" >&2; exit 1; }
echo "$PWD/${debs[0]}"
