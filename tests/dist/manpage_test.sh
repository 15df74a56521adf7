#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page formats without a warning and says what a user looks for:
# the options, the exit statuses, the files and the environment.
#   manpage_test.sh PAGE
set -eu
page=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" LC_ALL=C.UTF-8 MANWIDTH=80

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every warning groff knows of, the Chinese texts read as UTF-8.
groff -ww -z -k -man -Tutf8 "$page" 2>"$tmp/warnings" || fail "groff could not format $page"
[ ! -s "$tmp/warnings" ] || fail "groff warns about $page: $(cat "$tmp/warnings")"
if command -v man >/dev/null; then
  man --warnings=w -l "$page" >"$tmp/page" 2>"$tmp/warnings" || fail "man -l could not show $page"
  [ ! -s "$tmp/warnings" ] || fail "man -l warns about $page: $(cat "$tmp/warnings")"
else
  groff -k -man -Tutf8 -P-cbou "$page" >"$tmp/page"
fi

for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES; do
  grep -q "^$section\$" "$tmp/page" || fail "no section $section"
done
# What each section must name, as the page shows it.
for word in --minimized --data-dir --help --version Vesk.Dat 备忘录.rtf Koravel.ini Koravel-snoozes.json \
  .koravel.lock autostart XDG_DATA_HOME XDG_CONFIG_HOME QT_QPA_PLATFORM QT_LOGGING_RULES; do
  grep -qF -- "$word" "$tmp/page" || fail "the page does not mention $word"
done
sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' "$tmp/page" >"$tmp/synopsis"
for option in --minimized --data-dir --help --version; do
  grep -qF -- "$option" "$tmp/synopsis" || fail "the synopsis leaves out $option"
done
sed -n '/^EXIT STATUS$/,/^FILES$/p' "$tmp/page" >"$tmp/status"
for status in 0 1 2; do
  grep -q "^ *$status  " "$tmp/status" || fail "exit status $status is not described"
done
echo "manual page ok"
