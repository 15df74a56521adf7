#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package into a clean Debian 12 root and checks it there
# the way a user meets it: the files land where a desktop looks, the AppStream
# data validates, the program starts for a plain user under Xvfb and keeps its
# data in that user's data folder, and purging the package takes its files
# away. Needs root and the network; not part of tools/test.sh.
#
#   bash tools/check-package.sh [koravel_*.deb]
#
# Without an argument it takes build-pkg/koravel_*.deb, building it first with
# tools/package.sh when there is none. The clean root is made once with
# debootstrap and kept, with the downloaded packages, under
# $KORAVEL_PKGTEST_DIR (default /var/cache/koravel-pkgtest); each run works on
# a fresh copy of it, which stays there until the next run. The screenshot is
# written to $KORAVEL_PKGTEST_DIR/screenshot.png, the program's output to
# koravel.log beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${KORAVEL_PKGTEST_DIR:-/var/cache/koravel-pkgtest}
mirror=${KORAVEL_PKGTEST_MIRROR:-http://deb.debian.org/debian}
suite=bookworm
base=$cache/$suite-minbase
root=$cache/root
shot=$cache/screenshot.png
user=koravel-user
display=:42

[[ $(id -u) == 0 ]] || { echo "check-package.sh needs root (debootstrap, chroot, mount)" >&2; exit 2; }
bash tools/setup.sh debootstrap imagemagick >&2

deb=${1:-}
if [[ -z $deb ]]; then
  debs=(build-pkg/koravel_*.deb)
  if [[ -f ${debs[0]} ]]; then deb=${debs[0]}; else deb=$(bash tools/package.sh); fi
fi
[[ -f $deb ]] || { echo "no package at $deb" >&2; exit 2; }
deb=$(realpath "$deb")
echo "== Package $deb"

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...: runs the command, counts and prints the outcome
  local what=$1
  shift
  if "$@"; then
    echo "PASS  $what"
    passed=$((passed + 1))
  else
    echo "FAIL  $what"
    failed=$((failed + 1))
  fi
}
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

# Everything this script starts and mounts is undone on every way out.
mounts=()
pids=()
cleanup() {
  local pid m i
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m=${mounts[i]}
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || echo "could not unmount $m" >&2
  done
}
trap cleanup EXIT
mount_in_root() {  # mount_in_root TARGET MOUNT-ARGS...
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounts+=("$target")
}
still_mounted() { grep -q " $root/" /proc/mounts; }

# The clean root: made once, refreshed by apt-get update on each copy.
if [[ ! -f $base/.complete ]]; then
  echo "== Making a clean Debian 12 root in $base (once)"
  rm -rf --one-file-system "$base"
  mkdir -p "$cache"
  debootstrap --variant=minbase "$suite" "$base" "$mirror" >&2
  cat >"$base/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb ${mirror%/debian}/debian-security $suite-security main
EOF
  # No service starts inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$base/usr/sbin/policy-rc.d"
  chmod +x "$base/usr/sbin/policy-rc.d"
  touch "$base/.complete"
fi

echo "== Copying it to $root"
if still_mounted; then echo "something is still mounted under $root; not touching it" >&2; exit 2; fi
rm -rf --one-file-system "$root"
cp -a "$base" "$root"
mkdir -p "$cache/archives/partial"
mount_in_root /proc -t proc proc
mount_in_root /sys -t sysfs sysfs
# The device nodes are debootstrap's own; the root gets its own terminals and
# shared memory rather than a bind of the host's /dev.
mount_in_root /dev/pts -t devpts devpts -o newinstance,ptmxmode=0666,mode=0620
mount_in_root /dev/shm -t tmpfs tmpfs -o mode=1777
mount_in_root /var/cache/apt/archives --bind "$cache/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "== Installing the package with apt-get (no recommended packages: Depends alone must do)"
in_root apt-get update -qq
cp "$deb" "$root/tmp/"
in_root sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$(basename "$deb")"

id=$(in_root dpkg -L koravel | sed -n 's|^/usr/share/metainfo/\(.*\)\.metainfo\.xml$|\1|p')
echo "== Application id: ${id:-none found}"
installed_files=(/usr/bin/koravel "/usr/share/applications/$id.desktop" "/usr/share/icons/hicolor/scalable/apps/$id.svg"
  "/usr/share/icons/hicolor/48x48/apps/$id.png" "/usr/share/metainfo/$id.metainfo.xml" /usr/share/man/man1/koravel.1.gz
  /usr/share/man/zh_CN/man1/koravel.1.gz)
check "the package holds AppStream data" test -n "$id"
check "/usr/bin/koravel is a program" test -x "$root/usr/bin/koravel"
for f in "${installed_files[@]:1}"; do check "$f is installed" test -f "$root$f"; done

echo "== Tools for the checks: validators, Xvfb, xwd, xwininfo"
in_root apt-get install -y -q --no-install-recommends appstream desktop-file-utils xvfb x11-apps x11-utils >/dev/null
check "appstreamcli validate --no-net accepts the metainfo" \
  in_root appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml"
check "desktop-file-validate accepts the menu entry" in_root desktop-file-validate "/usr/share/applications/$id.desktop"
check "the menu entry starts koravel from the PATH" grep -qx 'Exec=koravel' "$root/usr/share/applications/$id.desktop"

echo "== Starting koravel as $user under Xvfb"
in_root useradd --create-home --shell /bin/sh "$user"
uid=$(in_root id -u "$user")
gid=$(in_root id -g "$user")
home=/home/$user
install -d -m 700 -o "$uid" -g "$gid" "$root/run/user/$uid"
in_root Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$cache/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -S $root/tmp/.X11-unix/X${display#:} ]] && break; sleep 0.2; done
# As the menu entry starts it: by name, found on the PATH.
chroot --userspec="$uid:$gid" "$root" /usr/bin/env -i HOME="$home" USER="$user" LOGNAME="$user" \
  PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" XDG_RUNTIME_DIR="/run/user/$uid" \
  sh -c "cd && exec koravel" >"$cache/koravel.log" 2>&1 &
app=$!
pids+=("$app")
sleep 6
check "koravel is still running after 6 seconds" kill -0 "$app"
windows=$(in_root env DISPLAY="$display" xwininfo -root -tree | grep '("koravel" "Koravel")' || true)
check "koravel shows a window (WM_CLASS koravel, Koravel)" test -n "$windows"
while read -r line; do [[ -z $line ]] || echo "      $line"; done <<<"$windows"
in_root env DISPLAY="$display" xwd -root -silent -out /tmp/screenshot.xwd
check "screenshot written to $shot" convert "xwd:$root/tmp/screenshot.xwd" "png:$shot"

data=$root$home/.local/share/Koravel
if [[ -f $data/Vesk.Dat ]]; then
  check "koravel keeps its data in ~/.local/share/Koravel ($(find "$data" -mindepth 1 -printf '%f '))" true
else
  echo "      ~/.local/share/Koravel/Vesk.Dat is missing for $user."
  if [[ -e $root/usr/bin/Vesk.Dat ]]; then
    echo "      A Vesk.Dat was made beside the executable instead, in /usr/bin."
  else
    echo "      None was made beside the executable either: /usr/bin is not writable for $user."
  fi
  echo "      The program writes its data beside its executable until it learns to use the"
  echo "      user's data folder. Its output:"
  if [[ -s $cache/koravel.log ]]; then sed 's/^/        | /' "$cache/koravel.log" | tail -n 8; else echo "        (nothing)"; fi
  check "koravel keeps its data in ~/.local/share/Koravel" false
fi
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

echo "== Purging the package"
in_root apt-get purge -y -q koravel >/dev/null
check "dpkg no longer lists koravel" sh -c "! chroot '$root' dpkg-query -W -f='\${Status}' koravel 2>/dev/null | grep -q installed"
for f in "${installed_files[@]}"; do check "$f is gone" test ! -e "$root$f"; done

echo "== $passed passed, $failed failed"
echo "Screenshot: $shot"
((failed == 0))
