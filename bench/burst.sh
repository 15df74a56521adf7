#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Many alarms in one second, on a display of its own: COUNT reminders due at
# the same moment, and meanwhile the program is asked every 100 ms whether it
# answers, two ways at once (an X11 ping through the display server,
# bench/mapwatch ping, and a line over its single-copy socket,
# bench/socket_ping.py) and its memory is read every 250 ms. Then: the
# longest wait for an answer each way, the peak memory, the popup windows and
# the list window, and whether every reminder moved on exactly once.
# BENCH_DISPLAY picks the display's number (73).
#
#   bench/burst.sh MAPWATCH COUNT SECONDS NAME=BINARY...
#   e.g. bench/burst.sh build-release/bench/mapwatch 1000 40 \
#          today=/work/baseline/koravel-today new=build-release/src/koravel
set -euo pipefail
mapwatch=$(realpath "$1") count=$2 seconds=$3
shift 3
here=$(dirname "$(realpath "$0")")
# shellcheck source=SCRIPTDIR/xdisplay.sh
source "$here/xdisplay.sh"
start_display "${BENCH_DISPLAY:-73}"

for row in "$@"; do
  name=${row%%=*}
  folder=$BENCH_TMP/$name
  install_copy "$(realpath "${row#*=}")" "$folder"
  due=$(($(date +%s) + 8))
  python3 "$here/datafile.py" "$folder/Vesk.Dat" "$count" "$due" "同时"
  read -r _ pid < <("$mapwatch" start Koravel -- "$folder/koravel")
  base=$(rss_of "$pid")
  while (($(date +%s) < due - 2)); do sleep 0.1; done
  "$mapwatch" ping Koravel "$seconds" 100 >"$BENCH_TMP/ping-$name.txt" &
  ping=$!
  python3 "$here/socket_ping.py" "$folder" "$seconds" 100 >"$BENCH_TMP/socket-$name.txt" &
  socket_ping=$!
  peak=0
  end=$(($(date +%s) + seconds))
  while (($(date +%s) < end)); do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    ((rss > peak)) && peak=$rss
    sleep 0.25
  done
  wait "$ping" "$socket_ping"
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  # The program keeps one popup made ahead, hidden: only visible ones count.
  popups=$( (xdotool search --onlyvisible --name "^Koravel－提醒窗\$" 2>/dev/null || true) | wc -l)
  list=$(xdotool search --onlyvisible --name "^另有 " getwindowname %@ 2>/dev/null | head -1 || true)
  kill "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  echo "== $name: $count reminders due at one second"
  echo "memory before (VmRSS VmHWM, MiB): $base; peak VmRSS $(awk -v p="$peak" 'BEGIN {printf "%.1f", p / 1024}') MiB, VmHWM $(awk -v p="$hwm" 'BEGIN {printf "%.1f", p / 1024}') MiB"
  echo "X11 ping: $(tail -1 "$BENCH_TMP/ping-$name.txt")"
  echo "socket ping: $(tail -1 "$BENCH_TMP/socket-$name.txt")"
  # Seconds after the due moment in which some answer took more than 1 s.
  awk -v d="$due" '$2 > 1000 {printf "  waited %.0f ms, answered %.1f s after the due second\n", $2, $1 - d}' \
    "$BENCH_TMP/ping-$name.txt" | head -5 || true  # head may close the pipe early
  echo "popup windows open at the end: $popups; list window: ${list:-none}"
  python3 "$here/datafile.py" --check "$folder/Vesk.Dat" "$due"
done
