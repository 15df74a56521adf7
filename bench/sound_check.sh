#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The alarm sound through a real sound server: a PulseAudio of its own with a
# null sink, recorded from the sink's monitor while Koravel rings on a
# display of its own, and measured with sox. Not a test: run it by hand.
#
#   bench/sound_check.sh BUILD_DIR [once|close|limit]
#
#   close (default)  a reminder rings with the sound repeating; its popup is
#                    closed with "知道了" 4 s later: the sound must start with
#                    the popup and stop with the close.
#   once             the same with the sound set to play once: it must last
#                    one chime (about 1.4 s) although the popup stays open.
#   limit            the popup is left open: the sound must stop by itself
#                    after 60 s.
#
# Prints the moments (seconds from the start of the recording) where the
# popup was mapped, where it was closed, and where sox finds the sound's
# start and end, with the loudness (RMS) before, during and after.
set -euo pipefail
build=$(realpath "$1")
scenario=${2:-close}
here=$(dirname "$(realpath "$0")")
source "$here/xdisplay.sh"
mapwatch=$build/bench/mapwatch

# The sound server, in our own folder; nothing of the user's is touched.
export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
pulseaudio -n --exit-idle-time=-1 --system=false --use-pid-file=false \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=koravel" 2>"$BENCH_TMP/pulse.log" &
BENCH_PIDS+=($!)
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
for i in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink koravel
start_display 72

folder=$BENCH_TMP/koravel
install_copy "$build/src/koravel" "$folder"
case $scenario in
  once) printf '[Sound]\nRepeat=once\n' >"$folder/Koravel.ini" ;;
  close | limit) ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
due=$(($(date +%s) + 6))
python3 "$here/datafile.py" "$folder/Vesk.Dat" 1 "$due" "响铃"

now() { date +%s.%N; }
rec=$BENCH_TMP/rec.wav
parec -d koravel.monitor --rate=22050 --channels=1 --format=s16le --file-format=wav "$rec" &
parec_pid=$!
BENCH_PIDS+=("$parec_pid")
rec_start=$(now)
"$folder/koravel" >"$BENCH_TMP/koravel.log" 2>&1 &
BENCH_PIDS+=($!)
mapped=$("$mapwatch" maps "Koravel－提醒窗" 1 20)
popup=$(xdotool search --name "Koravel－提醒窗" | head -1)
case $scenario in
  close) hold=4 ;;
  once) hold=4 ;;
  limit) hold=66 ;;
esac
sleep "$hold"
closed=""
if [ "$scenario" != limit ]; then
  # "知道了" lies at 84, 180 (37 x 14) within the popup.
  xdotool mousemove --window "$popup" 102 187 click 1
  closed=$(now)
fi
sleep 3
kill "$parec_pid"
wait "$parec_pid" 2>/dev/null || true

rel() { awk -v a="$1" -v b="$rec_start" 'BEGIN {printf "%.2f", a - b}'; }
length=$(soxi -D "$rec")
# Sound from the first and to the last sample above -46 dBFS (0.5 %).
lead=$(sox "$rec" -n silence 1 0.01 0.5% stat 2>&1 | awk '/Length \(seconds\)/ {print $3}')
tail=$(sox "$rec" -p reverse | sox - -n silence 1 0.01 0.5% stat 2>&1 | awk '/Length \(seconds\)/ {print $3}')
start=$(awk -v l="$length" -v r="$lead" 'BEGIN {printf "%.2f", l - r}')
end=$(awk -v r="$tail" 'BEGIN {printf "%.2f", r}')
rms() { sox "$rec" -n trim "$1" "$2" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
echo "scenario $scenario, recording $length s, due $(rel "$due") s"
echo "popup mapped at $(rel "$mapped") s${closed:+, closed at $(rel "$closed") s}"
echo "sound from $start s to $end s ($(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}') s)"
echo "RMS before the popup: $(rms 0 "$(rel "$mapped")")"
echo "RMS while the popup is open (first 3 s): $(rms "$(awk -v a="$(rel "$mapped")" 'BEGIN {print a + 0.3}')" 3)"
if [ -n "$closed" ]; then
  echo "RMS from 0.3 s after the close: $(rms "$(awk -v a="$(rel "$closed")" 'BEGIN {print a + 0.3}')" 2.5)"
fi
