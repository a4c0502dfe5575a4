#!/usr/bin/env bash
# The real window's tips: resting the pointer on the calibrate, minimise and close buttons,
# on the link and on the display line (how sure its time is) shows a tip; on the title strip's
# blank part, none.
# Usage: e2e_tips.sh PROGRAM
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"

start_desktop
start_program
find_window

# The program's tip window, shown: its id, empty if none.
tip_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    [[ $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) == *_TOOLTIP* ]] && echo "$id" && return 0
  done
}
tip_shown() { [[ -n $(tip_window) ]]; }
no_tip() { [[ -z $(tip_window) ]]; }

# Each box's middle in window pixels: calibrate, minimise, close, the link, the display line.
for place in "292 48" "281 9" "305 9" "252 12" "132 52"; do
  pointer_to_window 160 9 # the title strip, right of its text
  wait_for 10 no_tip || fail "a tip stayed over the title strip"
  read -r x y <<<"$place"
  pointer_to_window "$x" "$y"
  xdotool mousemove_relative 1 0
  wait_for 10 tip_shown || fail "no tip over the box at $x $y"
done
pointer_to_window 160 9
wait_for 10 no_tip || fail "the tip stayed once the pointer left the boxes"
holds_for 1500 no_tip || fail "a tip showed over the title strip"
kill -0 "$program_pid" || fail "the program ended"
echo "tips: ok"
