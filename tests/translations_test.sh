#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a text of the code has no English translation: the committed
# .ts must be what lupdate makes of the code now, with every text translated
# and none left over from texts the code no longer has.
# A Chinese text written as a plain QStringLiteral is not seen by lupdate at
# all: only those that are data (file names, the font, what files hold) may.
# Arguments: lupdate, the source folder, the .ts file.
set -eu
lupdate=$1
src=$2
ts=$3
# Texts that stay Chinese whatever the language, with why.
data='"备忘录.rtf"'          # the archive's file name
data="$data|\"宋体\""          # the font
data="$data|\"建立时间 : \"|\"删除时间 : \"|\"标题 : \"|\"内容 : \""  # the archive's labels
data="$data|\"同步冲突 : "    # the archive's mark of a sync conflict
data="$data|\"中文\"\), int"  # the language choice, named in itself
data="$data|\"提醒\"\\), QStringLiteral\\(\"提醒内容 0123456789\"|\"到期：10:00:00\""  # the popups' warm-up
if grep -rnP 'QStringLiteral\(\s*"[^"]*[\x{4e00}-\x{9fff}]' "$src" --include='*.cpp' --include='*.h' |
  grep -vP ':\d+:\s*//' | grep -vE "$data"; then
  echo "Chinese texts above do not go through the translation: tr(\"...\") or QCoreApplication::translate" >&2
  exit 1
fi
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
