#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The alarm sound through a real sound server: a PulseAudio of its own with a
# null sink, recorded from the sink's monitor (parec) while Koravel rings on a
# display of its own, and measured with sox. Not a test: run it by hand.
#
#   bench/sound_check.sh BUILD_DIR [close|once|limit|deep|floor]
#
#   close (default)  a reminder rings with the sound repeating; its popup is
#                    closed with "知道了" 4 s later: the sound must start with
#                    the popup and stop with the close.
#   once             the sound set to play once: it must last one chime
#                    (1.4 s) although the popup stays open.
#   limit            the popup is left open, the ring set to 1 minute: the
#                    sound must stop by itself after 60 s.
#   deep             the chosen sound a 24-bit WAV file (a 3 s tone), which
#                    Qt's player cannot play as it is, written into the
#                    settings by hand as an older version kept it: the chime
#                    (1.4 s) must ring once instead of silence.
#   floor            QSoundEffect alone (bench/soundfloor), asked to play and
#                    to stop at known moments: the latency of Qt and the
#                    server, which Koravel cannot go below.
#
# BENCH_DISPLAY picks the X display number (default 72).
#
# Prints, in seconds from the recording's first sample: when the popup was
# mapped (or play was asked), when it was closed (or stop was asked), where
# sox finds the first and the last sound above -46 dBFS (0.5 %), and the
# loudness (RMS amplitude) before, during and after.
set -euo pipefail
build=$(realpath "$1")
scenario=${2:-close}
here=$(dirname "$(realpath "$0")")
# shellcheck source=SCRIPTDIR/xdisplay.sh
source "$here/xdisplay.sh"

# The sound server, in our own folder; nothing of the user's is touched.
export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
pulseaudio -n --exit-idle-time=-1 --system=false --use-pid-file=false \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=koravel" 2>"$BENCH_TMP/pulse.log" &
BENCH_PIDS+=($!)
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink koravel

now() { date +%s.%N; }
rec=$BENCH_TMP/rec.wav
parec --latency-msec=20 -d koravel.monitor --rate=22050 --channels=1 --format=s16le --file-format=wav "$rec" &
parec_pid=$!
BENCH_PIDS+=("$parec_pid")
sleep 1.5  # parec takes a while to start on a busy machine

begin="" end=""
if [ "$scenario" = floor ]; then
  stamps=$("$build/bench/soundfloor" "$here/../src/ui/res/chime.wav")
  begin=$(awk '$1 == "play" {print $2}' <<<"$stamps")
  end=$(awk '$1 == "stop" {print $2}' <<<"$stamps")
else
  start_display "${BENCH_DISPLAY:-72}"
  folder=$BENCH_TMP/koravel
  install_copy "$build/src/koravel" "$folder"
  case $scenario in
    once) printf '[Interface]\nLanguage=zh\n[Sound]\nRepeat=once\n' >"$folder/Koravel.ini" ;;
    limit) printf '[Interface]\nLanguage=zh\n[Sound]\nRingMinutes=1\nReRingMinutes=0\n' >"$folder/Koravel.ini" ;;
    deep)
      sox -n -r 44100 -b 24 -c 1 "$folder/deep.wav" synth 3 sine 660 vol 0.5
      printf '[Interface]\nLanguage=zh\n[Sound]\nRepeat=once\nFile=%s\n' "$folder/deep.wav" >"$folder/Koravel.ini"
      ;;
    close) ;;
    *) echo "unknown scenario $scenario" >&2; exit 2 ;;
  esac
  python3 "$here/datafile.py" "$folder/Vesk.Dat" 1 $(($(date +%s) + 5)) "响铃"
  "$folder/koravel" >"$BENCH_TMP/koravel.log" 2>&1 &
  BENCH_PIDS+=($!)
  begin=$("$build/bench/mapwatch" maps "Koravel－提醒窗" 1 20)
  popup=$(xdotool search --onlyvisible --name "^Koravel－提醒窗" | head -1)
  if [ "$scenario" = limit ]; then sleep 66; else sleep 4; fi
  if [ "$scenario" != limit ]; then
    # "知道了" lies at 84, 180 (37 x 14) within the popup.
    xdotool mousemove --window "$popup" 102 187 click 1
    end=$(now)
  fi
fi
sleep 3
rec_end=$(now)
kill -INT "$parec_pid"
wait "$parec_pid" 2>/dev/null || true

length=$(soxi -D "$rec")
# Stopped with SIGINT, parec writes out all it has: the recording ends at
# the stop, and its first sample lies its length before (its own start takes
# a while).
rec_start=$(awk -v e="$rec_end" -v l="$length" 'BEGIN {printf "%.3f", e - l}')
rel() { awk -v a="$1" -v b="$rec_start" 'BEGIN {printf "%.2f", a - b}'; }
lead=$(sox "$rec" -n silence 1 0.01 0.5% stat 2>&1 | awk '/Length \(seconds\)/ {print $3}')
tail=$(sox "$rec" -p reverse | sox - -n silence 1 0.01 0.5% stat 2>&1 | awk '/Length \(seconds\)/ {print $3}')
first=$(awk -v l="$length" -v r="$lead" 'BEGIN {printf "%.2f", l - r}')
last=$(awk -v r="$tail" 'BEGIN {printf "%.2f", r}')
rms() { sox "$rec" -n trim "$1" "$2" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
b=$(rel "$begin")
echo "scenario $scenario: recording $length s"
echo "popup mapped (floor: play asked) at $b s${end:+; closed (floor: stop asked) at $(rel "$end") s}"
echo "sound from $first s to $last s: $(awk -v a="$first" -v b="$last" 'BEGIN {printf "%.2f", b - a}') s long," \
  "starting $(awk -v a="$first" -v b="$b" 'BEGIN {printf "%.2f", a - b}') s after the popup" \
  "${end:+, ending $(awk -v a="$last" -v e="$(rel "$end")" 'BEGIN {printf "%.2f", a - e}') s after the close}"
echo "RMS before the popup: $(rms 0 "$b")"
echo "RMS from 2 s after the popup, for 1.5 s: $(rms "$(awk -v a="$b" 'BEGIN {print a + 2}')" 1.5)"
if [ -n "$end" ]; then
  echo "RMS from 1 s after the close to the end: $(rms "$(awk -v a="$(rel "$end")" 'BEGIN {print a + 1}')" 1.9)"
fi
