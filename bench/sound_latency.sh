#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How soon the alarm sound starts after its popup appears, the first alarm
# after a start and later ones, through a real sound server: a PulseAudio of
# its own with a null sink, recorded from the sink's monitor (parec), on a
# display of its own. Not a test: run it by hand.
#
#   bench/sound_latency.sh MAPWATCH BINARY RUNS [LATER] [FIRST_AFTER]
#   e.g. bench/sound_latency.sh build-test/bench/mapwatch build-test/src/koravel 20 1
#
# Each run starts a fresh copy of the program (BINARY, with koravel-sound.so
# from beside it) with 1 + LATER reminders
# (default 1) due FIRST_AFTER seconds after the start (default 10) and every
# 6 s after that; each popup is closed with "知道了" 3 s after it appeared.
# The sound plays once per alarm. For each alarm the delay from the popup's
# map to the first sound above -46 dBFS is found in the recording, from 1 s
# before the map to 2.5 s after it; prints every delay, then the median and
# the largest of the first alarms and of the later ones. A delay of "none" is
# an alarm that stayed silent; "early", one sounding a whole second before its
# popup appeared (the recording's time base gone wrong).
#
# The measurement of record: 20 starts, one later alarm each (20 + 20):
#   bench/sound_latency.sh build-release/bench/mapwatch build-release/src/koravel 20 1
#
# BENCH_DISPLAY picks the X display number (default 73); KEEP_RECORDINGS
# names a folder to keep each run's recording in.
set -euo pipefail
mapwatch=$(realpath "$1") binary=$(realpath "$2")
runs=$3 later=${4:-1} first_after=${5:-10}
here=$(dirname "$(realpath "$0")")
# shellcheck source=SCRIPTDIR/xdisplay.sh
source "$here/xdisplay.sh"

export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
pulseaudio -n --exit-idle-time=-1 --system=false --use-pid-file=false \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=koravel" 2>"$BENCH_TMP/pulse.log" &
BENCH_PIDS+=($!)
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink koravel
start_display "${BENCH_DISPLAY:-73}"

now() { date +%s.%N; }
firsts="" laters=""
count=$((1 + later))
for run in $(seq "$runs"); do
  folder=$BENCH_TMP/run-$run
  install_copy "$binary" "$folder"
  printf '[Interface]\nLanguage=zh\n[Sound]\nRepeat=once\n' >"$folder/Koravel.ini"
  due=$(($(date +%s) + first_after))
  python3 - "$folder/Vesk.Dat" "$due" "$count" "$here" <<'EOF'
import struct, sys
sys.path.insert(0, sys.argv[4])
from datafile import moment, slot
import datetime
path, due, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(path, "wb") as f:
    f.write(struct.pack("<I", count) + b"VQ\0\0")
    for i in range(count):
        at = due + 6 * i
        f.write(slot("响铃 %d" % i, 32) + b"\1\0\0\0" + struct.pack("<i", 2))
        f.write(slot(datetime.datetime.fromtimestamp(at).strftime("%m%d%H%M%S"), 16))
        f.write(struct.pack("<d", moment(at)) + slot("内容 %d" % i, 256))
EOF
  rec=$BENCH_TMP/rec-$run.wav
  parec --latency-msec=20 -d koravel.monitor --rate=22050 --channels=1 --format=s16le --file-format=wav "$rec" &
  parec_pid=$!
  BENCH_PIDS+=("$parec_pid")
  sleep 1.5
  "$folder/koravel" >"$BENCH_TMP/koravel-$run.log" 2>&1 &
  koravel_pid=$!
  BENCH_PIDS+=("$koravel_pid")
  # One watch for every map: the spare popup's window exists before the
  # alarm that shows it, so a watch started later would miss its map.
  stamps=$BENCH_TMP/maps-$run
  "$mapwatch" maps "Koravel－提醒窗" "$count" $((first_after + 6 * count + 10)) >"$stamps" &
  watch_pid=$!
  for k in $(seq "$count"); do
    for _ in $(seq 300); do (($(wc -l <"$stamps") >= k)) && break; sleep 0.1; done
    sleep 3
    popup=$(xdotool search --onlyvisible --name "^Koravel－提醒窗" | head -1)
    [ -n "$popup" ] && xdotool mousemove --window "$popup" 102 187 click 1
  done
  wait "$watch_pid" || true
  mapfile -t maps <"$stamps"
  sleep 1
  rec_end=$(now)
  kill -INT "$parec_pid"
  wait "$parec_pid" 2>/dev/null || true
  kill "$koravel_pid"
  wait "$koravel_pid" 2>/dev/null || true
  if [ -n "${KEEP_RECORDINGS:-}" ]; then
    cp "$rec" "$KEEP_RECORDINGS/"
    echo "run $run: maps ${maps[*]}, recording ended $rec_end" >&2
  fi
  length=$(soxi -D "$rec")
  rec_start=$(awk -v e="$rec_end" -v l="$length" 'BEGIN {printf "%.3f", e - l}')
  k=0
  for map in "${maps[@]}"; do
    # From 1 s before the map, for 3.5 s: where the sound starts in it. The
    # tick starts the sound before it shows the popup, so on a busy machine
    # the sound may lead the map; the alarm before ended 3 s earlier at least.
    from=$(awk -v a="$map" -v b="$rec_start" 'BEGIN {printf "%.3f", a - b - 1}')
    lead=$(sox "$rec" -n trim "$from" 3.5 silence 1 0.005 0.5% stat 2>&1 | awk '/Length \(seconds\)/ {print $3}')
    # Nothing left after the silence: none in the window. All of it left:
    # sounding from the window's start, which no alarm of ours does.
    delay=$(awk -v r="${lead:-0}" 'BEGIN {d = 3.5 - r - 1; if (r == 0) print "none"; else if (r > 3.495) print "early"; else printf "%.3f", d}')
    echo "run $run alarm $k: popup mapped, sound $delay s later" >&2
    if ((k == 0)); then firsts+="$delay "; else laters+="$delay "; fi
    k=$((k + 1))
  done
done

summary() {  # name delays
  local silent
  local silent early
  silent=$(tr ' ' '\n' <<<"$2" | grep -c '^none$' || true)
  early=$(tr ' ' '\n' <<<"$2" | grep -c '^early$' || true)
  tr ' ' '\n' <<<"$2" | grep -E '^-?[0-9.]+$' | sort -n | awk -v n="$1" -v s="$silent" -v e="$early" \
    '{a[NR] = $1} END {if (!NR) {print n ": no sound at all"; exit}
     m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
     over = 0; for (i = 1; i <= NR; i++) if (a[i] > 0.1) over++
     printf "%s: %d alarms, median %.0f ms, max %.0f ms, min %.0f ms, over 100 ms %d, silent %d, early %d\n",
       n, NR + s + e, m * 1000, a[NR] * 1000, a[1] * 1000, over, s, e}'
  echo "  each (s): $2"
}
echo "Delay from the popup's map to the sound's onset (load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs)"
summary "first alarm after a start" "$firsts"
[ -n "$laters" ] && summary "later alarms" "$laters"
