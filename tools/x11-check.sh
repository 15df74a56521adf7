#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks, under a real X server with a window manager and a notification area,
# what Qt's offscreen platform cannot show: the titles the window manager
# receives, where the windows and the delete menu appear on a fresh start,
# that minimising the editor leaves a way back, that the delete button acts on
# a release off it, that the alarm popup's corners show what lies behind,
# that the popups and the list of further alarms stay in sight on every
# workspace, and that --minimized without a notification area starts minimised.
#
#   bash tools/x11-check.sh [path/to/koravel [check...]]   (default build-test/src/koravel, every check)
#
# Each check starts its own Xvfb with openbox and trayer, runs a copy of the
# program in a temporary folder with a data file of its own, and drives it
# with xdotool. Nothing touches the user's display or data. Needs Xvfb,
# openbox, trayer, xdotool, xprop and xwininfo (x11-utils), ImageMagick and
# python3. Not part of ctest: it needs those, and real waiting.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
program=$(realpath "${1:-build-test/src/koravel}")
[ -x "$program" ] || { echo "no program at $program; build first"; exit 2; }
for tool in Xvfb openbox trayer xdotool xprop xwininfo import convert python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 2; }
done
lang=C.UTF-8
locale -a 2>/dev/null | grep -qi '^zh_CN.utf-\?8$' && lang=zh_CN.UTF-8

work=$(mktemp -d)
pids=()
failures=0
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "PASS  $*"; }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

# A data file: each argument "title|mode|MMDDhhnnss|seconds from now|content".
make_data() {
  python3 - "$@" <<'EOF'
import datetime, struct, sys
out, rows = sys.argv[1], sys.argv[2:]
base = datetime.datetime(1899, 12, 30)
records = []
for row in rows:
    title, mode, settime, ahead, content = row.split('|')
    moment = datetime.datetime.now().replace(microsecond=0) + datetime.timedelta(seconds=int(ahead))
    delta = moment - base
    days = delta.days + delta.seconds / 86400.0
    records.append(title.encode('gbk').ljust(32, b'\0') + b'\1\0\0\0' + struct.pack('<i', int(mode))
                   + settime.encode().ljust(16, b'\0') + struct.pack('<d', days)
                   + content.encode('gbk').ljust(256, b'\0'))
with open(out, 'wb') as f:
    f.write(struct.pack('<I', len(records)) + b'VQ\0\0' + b''.join(records))
EOF
}

# A fresh X session with a window manager and a notification area (none with
# the argument "notray"); sets DISPLAY.
start_session() {
  local fdfile="$work/display.$RANDOM"
  : >"$fdfile"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$fdfile" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$fdfile" ] && break; sleep 0.1; done
  DISPLAY=":$(cat "$fdfile")"
  export DISPLAY
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
  if [ "${1:-}" != notray ]; then
    trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
    pids+=($!)
  fi
  sleep 0.5
}

stop_session() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  pids=()
}

# Starts the program in a folder of its own with the given records, and the
# options in the array program_options.
program_options=()
start_program() {
  local dir="$work/run.$RANDOM"
  mkdir -p "$dir"
  cp "$program" "$dir/koravel"
  make_data "$dir/Vesk.Dat" "$@"
  (cd "$dir" && LANG=$lang LC_ALL=$lang XDG_RUNTIME_DIR="$dir" HOME="$dir" ./koravel "${program_options[@]}" \
    >"$dir/log" 2>&1) &
  pids+=($!)
  ((${#program_options[@]})) && return 0
  main=$(wait_title "Koravel" 100) || { fail "the main window did not appear"; return 1; }
}

title_of() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
# Menus are override-redirect windows: no frame, no title of their own.
is_menu() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }

# The visible window of ours with exactly this title (or, with a third
# argument, a title starting with it); waits up to n tenths of a second.
wait_title() {
  local want=$1 n=${2:-50} prefix=${3:-} w title
  for _ in $(seq "$n"); do
    for w in $(xdotool search --onlyvisible --class koravel 2>/dev/null); do
      is_menu "$w" && continue
      title=$(title_of "$w")
      [ "$title" = "$want" ] || { [ -n "$prefix" ] && [[ "$title" == "$want"* ]]; } || continue
      [ "$(geometry "$w" | cut -d' ' -f3)" -gt 30 ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

titles() {
  for w in $(xdotool search --onlyvisible --class koravel 2>/dev/null); do is_menu "$w" || echo "'$(title_of "$w")'"; done |
    sort -u | tr '\n' ' '
}

# x y width height of the client area on the screen.
geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
# left right top bottom of the frame the window manager drew.
extents() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ','; }
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
click() { xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click "${4:-1}"; sleep 0.5; }

# The popup menu window of ours, if one shows: x y width height.
menu_geometry() {
  local w
  local w g
  for w in $(xdotool search --onlyvisible --class koravel 2>/dev/null); do
    is_menu "$w" || continue
    g=$(geometry "$w")
    [ "$(echo "$g" | cut -d' ' -f3)" -gt 30 ] && { echo "$g"; return 0; }
  done
  return 1
}

readonly rows=("起床|2|0101070000|86400|早点起" "一个相当长的提醒标题|5|1224235959|172800|x")

check_titles_and_centring() {
  start_session
  start_program "${rows[@]}" || { stop_session; return; }
  read -r x y w h <<<"$(geometry "$main")"
  read -r l r t b <<<"$(extents "$main")"
  read -r ax ay aw ah <<<"$(xprop -root _NET_WORKAREA | sed 's/.* = //' | tr -d ',' | cut -d' ' -f1-4)"
  local dx=$(((2 * (x - l) + w + l + r) - (2 * ax + aw))) dy=$(((2 * (y - t) + h + t + b) - (2 * ay + ah)))
  if ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)); then pass "main window centred frame and all"
  else fail "main window frame off centre by $((dx / 2)),$((dy / 2))"; fi

  click "$main" 385 60 # 修改 with nothing selected
  if wait_title "信息" 30 >/dev/null; then pass "message box title '信息'"; xdotool key Return; sleep 0.5
  else fail "message box title: $(titles)"; xdotool key Escape; sleep 0.5; fi

  click "$main" 385 29 # 添加
  local editor
  if editor=$(wait_title "添加提醒" 30); then
    pass "editor title '添加提醒'"
    read -r x y w h <<<"$(geometry "$editor")"
    read -r l r t b <<<"$(extents "$editor")"
    dx=$(((2 * (x - l) + w + l + r) - (2 * ax + aw)))
    dy=$(((2 * (y - t) + h + t + b) - (2 * ay + ah)))
    if ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)); then pass "editor centred frame and all"
    else fail "editor frame off centre by $((dx / 2)),$((dy / 2))"; fi
    xdotool key Escape; sleep 0.5
  else fail "editor title: $(titles)"; xdotool key Escape; sleep 0.5; fi

  click "$main" 45 43 # first row
  click "$main" 385 60 # 修改
  if editor=$(wait_title "修改提醒" 30); then pass "editor title '修改提醒'"; xdotool key Escape; sleep 0.5
  else fail "edit title: $(titles)"; xdotool key Escape; sleep 0.5; fi

  click "$main" 385 121 # 关于
  if wait_title "关于" 30 >/dev/null; then pass "about box title '关于'"; xdotool key Return; sleep 0.5
  else fail "about title: $(titles)"; xdotool key Escape; sleep 0.5; fi

  # Centred once: afterwards the window stays where it is put.
  xdotool windowmove "$main" 40 60
  sleep 1
  read -r x y w h <<<"$(geometry "$main")"
  if [ "$x $y" = "40 60" ]; then pass "main window stays where it is moved"
  else fail "main window at $x,$y after a move to 40,60"; fi
  stop_session
}

check_delete_menu_on_a_fresh_start() {
  local run
  # Four fresh starts: the frame the menu's place was once taken from was one
  # caught while the window manager was still building it, a race.
  for run in 1 2 3 4; do
    start_session
    start_program "${rows[@]}" || { stop_session; continue; }
    read -r x y w h <<<"$(geometry "$main")"
    read -r l r t b <<<"$(extents "$main")"
    click "$main" 45 43 # first row
    click "$main" 385 89 # 删除
    local want="$((x - l + 342)) $((y - t + t + b + 96))" got
    got=$(menu_geometry | cut -d' ' -f1-2)
    if [ "$got" = "$want" ]; then pass "delete menu below its button on fresh start $run"
    else fail "delete menu at '$got', wanted '$want' on fresh start $run"; fi
    xdotool key Escape; sleep 0.3

    # Pressed on the button, released well off it: the menu opens all the same.
    xdotool mousemove --window "$main" 385 89 mousedown 1 sleep 0.2 mousemove --window "$main" 150 150 sleep 0.2 mouseup 1
    sleep 0.5
    if [ "$run" = 1 ]; then
      if menu_geometry >/dev/null; then pass "delete button acts on a release off it"
      else fail "no delete menu after a release off the button"; fi
    fi
    xdotool key Escape; sleep 0.3
    stop_session
  done
}

check_minimised_editor_comes_back() {
  start_session
  start_program "${rows[@]}" || { stop_session; return; }
  click "$main" 385 29 # 添加
  local editor
  editor=$(wait_title "添加提醒" 30 prefix) || { fail "no editor to minimise"; stop_session; return; }
  xdotool windowminimize "$editor"
  sleep 1.5
  local state
  state=$(wm_state "$main")
  if [ "$state" = "Iconic" ] || [ "$state" = "Normal" ]; then pass "main window left as a way back ($state)"
  else fail "main window gone after minimising the editor (WM_STATE '${state:-none}')"; fi
  xdotool windowactivate "$main" 2>/dev/null || xdotool windowmap "$main"
  sleep 1
  if [ "$(wm_state "$editor")" = "Normal" ] && xwininfo -id "$editor" | grep -q IsViewable; then
    pass "restoring the main window brings the editor back"
  else
    fail "editor not back after restoring (WM_STATE '$(wm_state "$editor")')"
  fi
  stop_session
}

check_popup_corners() {
  start_session
  start_program "${rows[@]}" "该开会了|0|0101000000|6|三楼会议室" || { stop_session; return; }
  # Out of the way, so only the empty desktop lies behind the popup.
  xdotool windowmove "$main" 0 450
  local popup
  popup=$(wait_title "Koravel－提醒窗" 150 prefix) || { fail "no popup: $(titles)"; stop_session; return; }
  sleep 1.5 # past the opening animation
  if [ "$(title_of "$popup")" = "Koravel－提醒窗" ]; then pass "popup title 'Koravel－提醒窗'"
  else fail "popup title '$(title_of "$popup")'"; fi
  read -r x y w h <<<"$(geometry "$popup")"
  import -window root "$work/root.png"
  local corner note
  corner=$(convert "$work/root.png" -format "%[pixel:p{$x,$y}] %[pixel:p{$((x + w - 1)),$((y + h - 1))}]" info:)
  note=$(convert "$work/root.png" -format "%[pixel:p{$((x + w / 2)),$((y + h / 2))}]" info:)
  local desktop
  desktop=$(convert "$work/root.png" -format "%[pixel:p{600,700}]" info:)
  if [ "$corner" = "$desktop $desktop" ] && [ "$note" != "$desktop" ]; then pass "popup corners show the desktop behind"
  else fail "popup corners '$corner', desktop '$desktop', note '$note'"; fi
  stop_session
}

check_alarms_on_every_workspace() {
  start_session
  # openbox starts with four unless its configuration says otherwise.
  [ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.* = //')" -ge 2 ] 2>/dev/null || xdotool set_num_desktops 2
  # 21 alarms of one second: 20 popups and the list of the one beyond them.
  local alarms=() i
  for i in $(seq 21); do alarms+=("提醒 $i|0|0101000000|6|x"); done
  start_program "${rows[@]}" "${alarms[@]}" || { stop_session; return; }
  local popup more
  popup=$(wait_title "Koravel－提醒窗" 150 prefix) || { fail "no popup: $(titles)"; stop_session; return; }
  more=$(wait_title "另有 1 个提醒同时到期" 50) || { fail "no list of further alarms: $(titles)"; stop_session; return; }
  sleep 1
  local w name
  for w in "$popup" "$more"; do
    name=$(title_of "$w")
    if xprop -id "$w" _NET_WM_DESKTOP | grep -q '= 4294967295$'; then pass "'$name' asks for every workspace"
    else fail "'$name': $(xprop -id "$w" _NET_WM_DESKTOP)"; fi
  done
  xdotool set_desktop 1
  sleep 1
  if [ "$(xprop -root _NET_CURRENT_DESKTOP | sed 's/.* = //')" != 1 ]; then
    fail "could not switch to the second workspace"
  else
    for w in "$popup" "$more"; do
      name=$(title_of "$w")
      if xwininfo -id "$w" | grep -q IsViewable; then pass "'$name' in sight on the second workspace"
      else fail "'$name' out of sight on the second workspace"; fi
    done
    # The main window is an ordinary one: it stays on its workspace.
    if xwininfo -id "$main" | grep -q IsViewable; then fail "the main window followed to the second workspace"
    else pass "the main window stays on the first workspace"; fi
  fi
  stop_session
}

check_minimized_without_a_notification_area() {
  start_session notray
  program_options=(--minimized)
  start_program "${rows[@]}"
  program_options=()
  local w found=
  for _ in $(seq 100); do
    for w in $(xdotool search --class koravel 2>/dev/null); do
      [ "$(title_of "$w")" = "Koravel" ] && [ -n "$(wm_state "$w")" ] && { found=$w; break 2; }
    done
    sleep 0.1
  done
  [ -n "$found" ] || { fail "the main window was never handed to the window manager"; stop_session; return; }
  sleep 1.5
  if [ "$(wm_state "$found")" = "Iconic" ]; then pass "--minimized without a notification area starts minimised"
  else fail "--minimized without a notification area: WM_STATE '$(wm_state "$found")'"; fi
  stop_session
}

checks=(check_titles_and_centring check_delete_menu_on_a_fresh_start check_minimised_editor_comes_back
  check_popup_corners check_alarms_on_every_workspace check_minimized_without_a_notification_area)
(($# > 1)) && checks=("${@:2}")
for check in "${checks[@]}"; do "$check"; done

if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
