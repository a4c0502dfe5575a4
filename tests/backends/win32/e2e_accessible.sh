#!/usr/bin/env bash
# The Windows program to a screen reader and from the keyboard, under Wine: a client in the same
# session reads the window's IAccessible (roles, names, the link's address), does the calibrate
# button's default action, and posts Tab, Return and Space; each press reaches the test build's
# recording clock.
#   e2e_accessible.sh PROGRAM WINE_RUN TIME_SERVICE BASE CLIENT HOME_PAGE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 Client=$5 HomePage=$6
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_xvfb
# A service whose clock runs, two hours behind this machine's, so the calibrations are
# corrections under 15 hours and need no question; it steps when the test moves it on.
clear_of_served_midnight 120
shift_file=$work/service-shift
echo 0 >"$shift_file"
start_edge_service --shift-file "$shift_file"
today=$(TZ=Asia/Shanghai date -d "@$(served_now)" +%F)
# The client runs beside the program, as two programs of one Windows session.
export XIAOSHI_WINE_SHARED_RUN=$work/wine-session
start_program
find_window
wait_for 60 answers_since 1 4 || fail "the start-up requests were not answered"
# The first round of probes for the second's edge is over when the service hears nothing for
# 3 s; the next is a minute or more away, so only the calibration sees the step below.
answers_quiet() {
  local before
  before=$(answers_logged)
  sleep 3
  (($(answers_logged) == before))
}
wait_for 60 answers_quiet || fail "the probes did not end: $(answers_logged) answers"

client() { timeout 60 "$WineRun" "$Client" "$@" 2>"$work/client.err"; }
written() { wc -l <"$clock_record" 2>/dev/null || echo 0; }
calibrated() {
  find_box 澜岫提示
  close_box 澜岫提示
  [[ $(written) -eq $1 ]] || fail "$2: $(written) instants written, not $1"
}

line=$(client tree "$HomePage") || fail "the accessible tree: $(cat "$work/client.err")"
[[ $line == 北京时间："$today"\ * ]] || fail "the display line reads \"$line\""

# The clock counts each second; a screen reader watching the line is told of the change the
# calibration makes (the service stepped 30 minutes on, and the fresh fetch corrects the clock),
# not of every second.
echo $((30 * 60 * 1000000000)) >"$shift_file"
timeout 60 "$WineRun" "$Client" events 12000 >"$work/heard" 2>"$work/listener.err" &
listener=$!
started+=("$listener")
sleep 3
client press 校对时间 || fail "the default action: $(cat "$work/client.err")"
calibrated 1 "the default action"
wait "$listener" || fail "listening to the window: $(cat "$work/listener.err")"
[[ $(cat "$work/heard") == "names 1 focus"* ]] ||
  fail "in 12 s with a calibration a screen reader heard: $(cat "$work/heard")"

# Escape and a Return with nothing focused do nothing; the first Tab is the calibrate button.
focus=$(client keys escape return) || fail "posting keys: $(cat "$work/client.err")"
sleep 1
no_box 澜岫提示 || fail "a box came up without a focused button"
[[ $(written) -eq 1 ]] || fail "the clock was written without a focused button"
focus=$(client keys tab) || fail "posting Tab: $(cat "$work/client.err")"
[[ $focus == 校对时间 ]] || fail "after Tab the focus is on \"$focus\""
client keys return >/dev/null || fail "posting Return: $(cat "$work/client.err")"
calibrated 2 "Tab and Return"
# Round the four stops and back to it; Space presses it too.
# Each move of the mark is told to a screen reader as a focus event of that child.
heard=$(client events 1000 tab tab tab) || fail "posting Tabs: $(cat "$work/client.err")"
[[ $heard == *"focus 3 4 5" ]] || fail "three more Tabs were told as: $heard"
focus=$(client keys) || fail "reading the focus: $(cat "$work/client.err")"
[[ $focus == 关闭 ]] || fail "three more Tabs put the focus on \"$focus\", not the close button"
client keys tab space >/dev/null || fail "posting Tab and Space: $(cat "$work/client.err")"
calibrated 3 "a fifth Tab and Space"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASS"
