#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu entry and the AppStream data as they are kept in the source tree,
# both languages in them, pass their validators without a word of complaint.
#   validate_test.sh DESKTOP_FILE METAINFO_FILE
set -eu
desktop=$1
metainfo=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The validators keep nothing of the user's.
export HOME="$tmp/home" XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data" LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# desktop-file-validate exits 0 on warnings and hints: any output counts.
desktop-file-validate "$desktop" >"$tmp/out" 2>&1 || fail "$desktop does not validate: $(cat "$tmp/out")"
[ ! -s "$tmp/out" ] || fail "desktop-file-validate complains about $desktop: $(cat "$tmp/out")"
# appstreamcli exits non-zero on warnings too.
appstreamcli validate --no-net "$metainfo" >"$tmp/out" 2>&1 || fail "$metainfo does not validate: $(cat "$tmp/out")"
echo "menu entry and AppStream data valid"
