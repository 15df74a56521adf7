#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build twice into a temporary folder, as the package lays it out
# (/usr, staged with DESTDIR) and as one user does (a prefix under the home
# folder), and checks each tree as a desktop reads it: the menu entry and the
# AppStream data validate, and the names they give (program, icon, menu entry)
# are the files installed.
#   install_tree_test.sh CMAKE BUILD_DIR APP_ID DIST_DIR
set -eu
cmake=$1
build=$2
id=$3
dist=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The validators keep nothing of the user's.
export HOME="$tmp/home" XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check_tree PREFIX_ON_DISK EXPECTED_EXEC
check_tree() {
  usr=$1
  desktop=$usr/share/applications/$id.desktop
  metainfo=$usr/share/metainfo/$id.metainfo.xml
  [ -f "$desktop" ] || fail "no menu entry $desktop"
  [ -f "$metainfo" ] || fail "no AppStream data $metainfo"

  desktop-file-validate "$desktop" || fail "the menu entry $desktop does not validate"
  # Warnings count as failures here: appstreamcli exits non-zero on them.
  appstreamcli validate-tree --no-net "$usr" || fail "the AppStream data in $usr does not validate"

  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  [ "$exec_line" = "$2" ] || fail "Exec=$exec_line in $desktop, not Exec=$2"
  [ -x "$usr/bin/koravel" ] || fail "no program $usr/bin/koravel"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ "$icon" = "$id" ] || fail "Icon=$icon, not the application id $id"
  grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream data names another id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the AppStream data launches another menu entry"
  [ -f "$usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
  for size in 16 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x$size/apps/$id.png
    [ -f "$png" ] || fail "no ${size}x$size icon"
    # A PNG's width and height are big-endian words at bytes 16 and 20.
    [ "$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')" = " 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] ||
      fail "$png is not ${size}x$size"
  done
  # The manual pages, each as dist/ has it (tests/dist/manpage_test.sh
  # formats those).
  for page in man1/koravel.1:koravel.1 zh_CN/man1/koravel.1:koravel.zh_CN.1; do
    installed=$usr/share/man/${page%%:*}.gz
    gzip -dc "$installed" | cmp -s - "$dist/${page#*:}" || fail "$installed is not dist/${page#*:}"
  done
}

# The package's layout: a desktop session finds /usr/bin/koravel on its PATH.
DESTDIR="$tmp/stage" "$cmake" --install "$build" --prefix /usr >/dev/null
check_tree "$tmp/stage/usr" koravel
# man finds the page by name in the locale's language: Chinese for zh_CN,
# English for any other.
for locale in C zh_CN; do
  command -v man >/dev/null || break
  heading=NAME
  [ "$locale" != zh_CN ] || heading=名称
  LC_ALL=C.UTF-8 MANWIDTH=80 MANPATH="$tmp/stage/usr/share/man" man -L "$locale" koravel 2>/dev/null |
    grep -q "^$heading\$" || fail "man -L $locale koravel does not show the page in that language"
done

# One user's layout, in a folder whose name has a blank: the entry names the
# program by its full path, quoted.
user_prefix="$tmp/home/my apps/.local"
"$cmake" --install "$build" --prefix "$user_prefix" >/dev/null
check_tree "$user_prefix" "\"$user_prefix/bin/koravel\""

echo "installed trees of $id: every check holds"
