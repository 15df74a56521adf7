#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A manual page formats without a warning and says what a user looks for: the
# options, the exit statuses, the files and the environment. Every option the
# program's own --help lists is described, so a new option cannot be left out.
#   manpage_test.sh PAGE LANGUAGE PROGRAM      (LANGUAGE: en or zh_CN)
set -eu
page=$1
language=$2
program=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
export LC_ALL=C.UTF-8 MANWIDTH=80 QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The section headings, in the page's language.
case $language in
  en) headings='NAME SYNOPSIS DESCRIPTION OPTIONS EXIT_STATUS FILES ENVIRONMENT EXAMPLES SEE_ALSO' ;;
  zh_CN) headings='名称 概述 描述 选项 退出状态 文件 环境变量 示例 参见' ;;
  *) fail "no headings known for the language $language" ;;
esac
# shellcheck disable=SC2086 # one word a heading
set -- $headings
synopsis=$2 options=$4 status=$(echo "$5" | tr _ ' ')

# Every warning groff knows of, the Chinese texts read as UTF-8.
groff -ww -z -k -man -Tutf8 "$page" 2>"$tmp/warnings" || fail "groff could not format $page"
[ ! -s "$tmp/warnings" ] || fail "groff warns about $page: $(cat "$tmp/warnings")"
if command -v man >/dev/null; then
  man --warnings=w -l "$page" >"$tmp/page" 2>"$tmp/warnings" || fail "man -l could not show $page"
  [ ! -s "$tmp/warnings" ] || fail "man -l warns about $page: $(cat "$tmp/warnings")"
else
  groff -k -man -Tutf8 -P-cbou "$page" >"$tmp/page"
fi

for heading in $headings; do
  heading=$(echo "$heading" | tr _ ' ')
  grep -q "^$heading\$" "$tmp/page" || fail "no section $heading"
done

# What each section must name, as the page shows it.
for word in --minimized --data-dir --help --version --add --at --repeat --text --list --json --delete --export \
  --import --sync Vesk.Dat 备忘录.rtf Koravel.ini Koravel-sound.wav Koravel-snoozes.json Koravel-rules.json \
  Koravel-uids.json Koravel-sync.json .koravel.lock autostart XDG_DATA_HOME XDG_CONFIG_HOME LANGUAGE QT_QPA_PLATFORM \
  QT_LOGGING_RULES 界面语言; do
  grep -qF -- "$word" "$tmp/page" || fail "the page does not mention $word"
done

# A section of the page: its heading up to the next heading.
section() {
  awk -v heading="$1" '$0 == heading { on = 1; next } on && /^[^ ]/ { exit } on' "$tmp/page"
}
section "$synopsis" >"$tmp/synopsis"
section "$options" >"$tmp/options"
section "$status" >"$tmp/status"

# The program's own list of options is the oracle for both sections.
"$program" --help >"$tmp/help" 2>&1 || fail "$program --help failed"
grep -o -- '--[a-z][a-z-]*' "$tmp/help" | sort -u >"$tmp/help-options"
[ -s "$tmp/help-options" ] || fail "$program --help lists no option"
while read -r option; do
  # The whole option: --json is not --jsonfile.
  grep -qE -- "$option([^a-z-]|\$)" "$tmp/synopsis" || fail "the synopsis leaves out $option"
  grep -qE -- "$option([^a-z-]|\$)" "$tmp/options" || fail "the options leave out $option"
done <"$tmp/help-options"

for code in 0 1 2; do
  grep -q "^ *$code  " "$tmp/status" || fail "exit status $code is not described"
done
echo "manual page $page ($language) ok"
