#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing Koravel needs, and the packages named as
# arguments, when something is missing (Debian 12, as root). With --fuzz, also
# clang and its fuzzer runtime for tools/fuzz.sh; with --bench, what the
# whole-program measurements in bench/ run on (a display, a sound server,
# curl for the sync benchmark's floor).
set -euo pipefail

extra=()
for a in "$@"; do
  if [[ "$a" == --fuzz ]]; then
    extra+=(clang libclang-rt-14-dev)
  elif [[ "$a" == --bench ]]; then
    extra+=(xvfb openbox trayer x11-utils xdotool python3-xlib gdb pulseaudio pulseaudio-utils sox curl)
  else
    extra+=("$a")
  fi
done
# qt6-multimedia-dev plays the alarm sound; libqt6multimedia6 brings its
# PulseAudio output, through which Qt 6.4's sound effects play on Debian 12.
# libical-dev reads and writes the iCalendar files of import and export.
# libfaketime sets the clock of the command-line tests' real program; groff
# checks the manual page; shellcheck the scripts; ccache speeds a rerun.
# qtkeychain-qt6-dev keeps the sync's password in the desktop's key store;
# radicale and xandikos are the real servers the sync tests start.
# qt6-tools-dev and qt6-l10n-tools compile and check the English texts.
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev qt6-multimedia-dev libqt6multimedia6 libgl-dev
  libical-dev libgtest-dev libbenchmark-dev fonts-arphic-uming clang-tidy desktop-file-utils appstream dbus-daemon python3
  libxcb1-dev qt6-translations-l10n libfaketime groff-base shellcheck ccache qtkeychain-qt6-dev radicale xandikos
  qt6-tools-dev qt6-l10n-tools "${extra[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
