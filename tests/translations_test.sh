#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a text of the code has no English translation: the committed
# .ts must be what lupdate makes of the code now, with every text translated
# and none left over from texts the code no longer has.
# Arguments: lupdate, the source folder, the .ts file.
set -eu
lupdate=$1
src=$2
ts=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$ts" "$tmp/now.ts"
"$lupdate" -silent -source-language zh_CN -target-language en -locations none -no-ui-lines "$src" -ts "$tmp/now.ts"
if ! diff -u "$ts" "$tmp/now.ts"; then
  echo "$ts is behind the code: run tools/update_translations.sh and translate what it marks" >&2
  exit 1
fi
if grep -n -e 'type="unfinished"' -e 'type="vanished"' -e 'type="obsolete"' -e '<translation></translation>' \
  -e '<translation/>' "$ts"; then
  echo "texts above have no English translation, or belong to texts gone from the code" >&2
  exit 1
fi
