#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings translations/koravel_en.ts up to date with the texts of the code:
# new texts come in marked unfinished, texts gone from the code go. Then give
# each unfinished text its English (Qt Linguist: linguist translations/koravel_en.ts,
# or by hand: write the <translation> and drop type="unfinished").
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
"$lupdate" -source-language zh_CN -target-language en -locations none -no-ui-lines -no-obsolete \
  "$root/src" -ts "$root/translations/koravel_en.ts"
grep -c 'type="unfinished"' "$root/translations/koravel_en.ts" | sed 's/$/ texts still to translate/'
