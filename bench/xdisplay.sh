# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the whole-program measurements: a display of their own (Xvfb,
# openbox, a notification area), a folder of their own for HOME and the
# runtime files, and cleaning up after themselves. Never the user's display.

BENCH_TMP=$(mktemp -d /tmp/koravel-bench.XXXXXX)
export HOME=$BENCH_TMP/home XDG_RUNTIME_DIR=$BENCH_TMP/run XDG_CONFIG_HOME=$BENCH_TMP/home/.config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
BENCH_PIDS=()

bench_cleanup() {
  local pid
  for pid in "${BENCH_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$BENCH_TMP"
}
trap bench_cleanup EXIT

# start_display NUMBER: Xvfb 1024x768 with openbox and trayer, as DISPLAY.
start_display() {
  export DISPLAY=:$1
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$BENCH_TMP/xvfb.log" 2>&1 &
  BENCH_PIDS+=($!)
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >"$BENCH_TMP/openbox.log" 2>&1 &
  BENCH_PIDS+=($!)
  trayer --edge top --align right --widthtype request --height 24 >"$BENCH_TMP/trayer.log" 2>&1 &
  BENCH_PIDS+=($!)
  sleep 1
}

# A pristine folder with the program as "koravel" (and its sound plugin, when
# there is one beside it), as an installation or a portable folder holds them.
# install_copy BINARY FOLDER
install_copy() {
  mkdir -p "$2"
  cp "$1" "$2/koravel"
  local plugin
  plugin=$(dirname "$1")/koravel-sound.so
  if [ -f "$plugin" ]; then cp "$plugin" "$2/"; fi
}

# rss_of PID: "VmRSS VmHWM" in MiB, the largest of five readings over a second.
rss_of() {
  local best_rss=0 best_hwm=0 rss hwm
  for _ in 1 2 3 4 5; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0)
    hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0)
    ((rss > best_rss)) && best_rss=$rss
    ((hwm > best_hwm)) && best_hwm=$hwm
    sleep 0.2
  done
  awk -v r="$best_rss" -v h="$best_hwm" 'BEGIN {printf "%.1f %.1f", r / 1024, h / 1024}'
}
