#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time and resident memory of builds of Koravel side by side, in one
# run, interleaved, on a display of its own: from exec to the main window's
# map (bench/mapwatch), the CPU time all its threads had used by then (less
# at the mercy of other programs on a busy machine than the wall clock), and
# the memory 3 s later (VmRSS, VmHWM). Rows:
#
#   NAME=BINARY            the program as it starts
#   NAME=BINARY+linked     the same with Qt Multimedia and the sound server's
#                          libraries mapped at start (its sound plugin
#                          preloaded), as a program that linked them would
#   NAME=BINARY+alarm      the memory 3 s after its first alarm rang, with the
#                          sound (the plugin loaded and playing)
#
#   bench/startup_sound.sh RUNS MAPWATCH ROW...
#   e.g. bench/startup_sound.sh 10 build-release/bench/mapwatch \
#          today=/work/baseline/koravel-today new=build-release/src/koravel \
#          linked=build-release/src/koravel+linked alarm=build-release/src/koravel+alarm
set -euo pipefail
runs=$1 mapwatch=$(realpath "$2")
shift 2
here=$(dirname "$(realpath "$0")")
# shellcheck source=SCRIPTDIR/xdisplay.sh
source "$here/xdisplay.sh"
start_display 71

declare -A times cpus rss hwm
names=()
for row in "$@"; do names+=("${row%%=*}"); done

one_run() {  # name what -> "ms rss hwm"
  local name=$1 what=$2 binary mode=plain folder ms pid
  binary=${what%%+*}
  [[ $what == *+* ]] && mode=${what#*+}
  folder=$BENCH_TMP/run-$name-$RANDOM
  install_copy "$(realpath "$binary")" "$folder"
  if [ "$mode" = alarm ]; then
    python3 "$here/datafile.py" "$folder/Vesk.Dat" 1 $(($(date +%s) + 3)) "闹钟"
  fi
  local preload=()
  if [ "$mode" = linked ]; then preload=(env "LD_PRELOAD=$folder/koravel-sound.so"); fi
  read -r ms pid < <("$mapwatch" start Koravel -- "${preload[@]}" "$folder/koravel")
  local cpu
  cpu=$(cat /proc/"$pid"/task/*/schedstat | awk '{ns += $1} END {printf "%.1f", ns / 1e6}')
  if [ "$mode" = alarm ]; then
    "$mapwatch" maps "Koravel－提醒窗" 1 10 >/dev/null
  fi
  sleep 3
  echo "$ms $cpu $(rss_of "$pid")"
  kill "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  rm -rf "$folder"
}

for run in $(seq 0 "$runs"); do
  for row in "$@"; do
    name=${row%%=*}
    read -r ms c r h < <(one_run "$name" "${row#*=}")
    echo "  $name run $run/$runs: $ms ms, CPU $c ms, VmRSS $r MiB, VmHWM $h MiB" >&2
    ((run == 0)) && continue  # warm-up
    times[$name]+="$ms "
    cpus[$name]+="$c "
    rss[$name]+="$r "
    hwm[$name]+="$h "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR] = $1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.1f", m}'; }
minmax() { tr ' ' '\n' | grep -v '^$' | sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.1f %.1f\n", lo, hi}'; }
echo "Start-up: exec to main window mapped (ms, median of $runs after 1 warm-up, interleaved); memory 3 s after (MiB, medians)"
echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs"
printf "%-10s %8s %8s %8s %8s %8s %8s\n" row median min max "CPU ms" VmRSS VmHWM
for name in "${names[@]}"; do
  read -r lo hi < <(echo "${times[$name]}" | minmax)
  printf "%-10s %8s %8s %8s %8s %8s %8s\n" "$name" "$(echo "${times[$name]}" | median)" "$lo" "$hi" \
    "$(echo "${cpus[$name]}" | median)" "$(echo "${rss[$name]}" | median)" "$(echo "${hwm[$name]}" | median)"
done
