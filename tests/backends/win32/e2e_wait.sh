#!/usr/bin/env bash
# The Windows program under Wine while a request waits for a late answer: during the start-up
# requests (startup) or a calibration (click). Meanwhile a drag by the title strip moves the
# window, and the close button ends the program at once, long before the answer would have come.
#   e2e_wait.sh PROGRAM WINE_RUN TIME_SERVICE BASE startup|click
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 Wait=$5
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

# Each answer comes this many seconds after its request: within the window's 10 s for one.
delay=9

start_xvfb
case $Wait in
startup)
  start_service 2026-12-18 09:05:07 "$delay"
  start_program
  waiting_since=$(now_ms)
  # The window shows before Form_Load sends its first request.
  wait_for 30 find_window_once || fail "the window did not show"
  ;;
click)
  start_service 2026-12-18 09:05:07
  start_program
  find_window
  # From now on the service answers late; its new access log is empty until it has answered.
  stop_service
  start_service 2026-12-18 09:05:07 "$delay"
  click_window 292 48
  waiting_since=$(now_ms)
  ;;
*) fail "no such wait: $Wait" ;;
esac

# still_waiting WHAT: no answer has come yet, and no box.
still_waiting() {
  [[ -z $(service_requests) ]] || fail "$1: the service had answered:"$'\n'"$(service_requests)"
  no_box 澜岫提示 || fail "$1: the confirmation is shown"
  no_box "$Caption" || fail "$1: a box is shown"
}

sleep 0.5
still_waiting "before the drag"
drag_window_to 200 100
pointer_to 900 700
holds_for 500 window_at 200 100 || fail "the window moved after the release: $(window_position)"
still_waiting "after the drag"

click_window 304 8 # Image2, the close button
closed_at=$(now_ms)
window_gone() { ! xwininfo -id "$window" >/dev/null 2>&1; }
wait_for 3 window_gone || fail "the close button did not end the program within 3 s"
gone_after=$(($(now_ms) - waiting_since))
echo "closed $(($(now_ms) - closed_at)) ms after the click, $gone_after ms into the wait"
((gone_after < delay * 1000 - 1000)) || fail "the test came too late: the answer was due"
[[ -z $(service_requests) ]] || fail "the program ended only after the answer"
status=0
wait "$program_pid" || status=$?
[[ $status == 0 ]] || fail "the program ended with status $status"
echo "PASS"
