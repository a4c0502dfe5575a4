#!/usr/bin/env bash
# The Windows program under Wine shows it is busy while the start-up and a calibration wait for
# a late service: the pointer over the window is not the arrow and a screen reader hears the
# window is busy; both are back once the wait is over.
#   e2e_busy.sh PROGRAM WINE_RUN TIME_SERVICE BASE CLIENT
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 Client=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../lib/wine.sh
source "$here/../../lib/wine.sh"
enter_wine_test "$@"

# Each answer this many seconds after its request.
delay=3

client() { timeout 60 "$WineRun" "$Client" "$@" 2>"$work/client.err"; }
window_busy() { [[ $(client busy) == "$1" ]]; }
# "NAME DIGEST" of the pointer shown over the display line; a busy pointer may be animated,
# so two readings of it need not agree.
pointer_over_line() {
  pointer_to_window "$1" 50
  /usr/bin/python3 "$here/../../handling/pointer_image.py"
}

export XIAOSHI_WINE_SHARED_RUN=$work/wine-session
start_xvfb
# At Beijing's today, so the calibration (a slow service's write that helps) asks nothing.
start_service "$(TZ=Asia/Shanghai date +%F)" 09:05:07 "$delay"
start_program
wait_for 30 find_window_once || fail "the window did not show"
window_busy 1 || fail "a screen reader did not hear the start-up is busy: $(cat "$work/client.err")"
startup_pointer=$(pointer_over_line 100)
[[ -z $(service_requests) ]] || fail "the start-up was answered before it was seen busy"

log=$work/service/access.log
wait_for 60 log_has_startup_requests "$log" || fail "the start-up requests were not answered"
wait_for 10 window_busy 0 || fail "the window is still busy after the start-up"
arrow=$(pointer_over_line 110)
[[ $arrow != "$startup_pointer" ]] || fail "the arrow while the start-up waited: $arrow"

# A screen reader is told as the state changes, on and off.
timeout 90 "$WineRun" "$Client" states 2 60000 >"$work/states" 2>"$work/listener.err" &
listener=$!
started+=("$listener")
wait_for 30 grep -q listening "$work/listener.err" || fail "no listener to the window's events"
click_window 292 48 # Image3, the calibrate button
window_busy 1 || fail "a screen reader did not hear the calibration is busy"
busy_pointer=$(pointer_over_line 100)
[[ $busy_pointer != "$arrow" ]] || fail "the arrow while the calibration waits: $arrow"
(($(grep -c . "$log") == 4)) || fail "the calibration was answered before it was seen busy"
# Whichever box ends it (answers this late may be too loose to write), it is the end.
any_box() { find_box_once 澜岫提示 || find_box_once "$Caption"; }
wait_for 30 any_box || fail "no box after the calibration"
close_box "$(xdotool getwindowname "$box")"
wait_for 10 window_busy 0 || fail "the window is still busy after the calibration"
[[ $(pointer_over_line 110) == "$arrow" ]] || fail "the pointer stayed busy after the calibration"
wait "$listener" || fail "listening to the window: $(cat "$work/listener.err")"
[[ $(cat "$work/states") == 2 ]] || fail "the window's state changes told: $(cat "$work/states")"
echo "PASS: busy ($startup_pointer, $busy_pointer) while the start-up and the calibration waited, then $arrow"
