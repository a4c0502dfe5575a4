#!/usr/bin/env bash
# One Windows program per session under Wine: a second start in the same prefix brings the
# first one's window back from the notification area and ends with 0; it leaves one window.
#   e2e_single_instance.sh PROGRAM WINE_RUN TIME_SERVICE BASE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_tray_desktop
# Both starts run in one prefix, as two programs of one Windows session.
export XIAOSHI_WINE_SHARED_RUN=$work/wine-session
start_program
find_window

main_windows() {
  local id count=0
  for id in $(xdotool search --onlyvisible --name "^${Caption}\$" 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'Width: 325$' && count=$((count + 1))
  done
  echo "$count"
}

second_start() {
  local status=0
  timeout 90 "$WineRun" "$Program" >"$work/second.log" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "the second start ended with $status: $(cat "$work/second.log")"
  kill -0 "$program_pid" || fail "the first program ended"
}

read -r x0 y0 <<<"$(window_position)"
click_window 281 9 # the minimise button, inside its frame
wait_for 10 window_unmapped || fail "the window did not hide"
wait_for 10 icon_present || fail "no icon in the tray"
second_start
wait_for 10 window_viewable || fail "a second start did not bring the hidden window back"
wait_for 10 icon_absent || fail "the icon stayed after the second start"
wait_for 5 window_at "$x0" "$y0" || fail "the window came back at $(window_position), not $x0 $y0"
[[ $(main_windows) == 1 ]] || fail "$(main_windows) windows after the second start"

# Shown: a second start leaves it shown, and still one window.
second_start
holds_for 1000 window_viewable || fail "a second start hid the shown window"
[[ $(main_windows) == 1 ]] || fail "$(main_windows) windows after a second start on the shown one"
echo "PASS"
