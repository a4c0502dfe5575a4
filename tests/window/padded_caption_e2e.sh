#!/usr/bin/env bash
# End to end: the time service pads its date answer with 65,000 carriage returns. The real
# program's window still shows, is painted with the date on the display line, and answers
# the window manager's pings within 100 ms while its clock ticks and repaints.
#
#   padded_caption_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
#
# XIAOSHI_WINDOW_SHOT and XIAOSHI_REFERENCE name the screenshot tool and the reference picture.
set -euo pipefail

# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_service_test "$@"
make_work padded

/usr/bin/python3 "$test_service_py" --mode padded --port "$port" \
  --ready "$work/ready" >"$work/service.log" 2>&1 &
started+=("$!")
wait_for 10 test -s "$work/ready" || fail "the padded time service did not start"

start_xvfb
setup_session
start_program

window=''
# Generous: under load the start-up requests and the first paint may take a while.
wait_for 40 find_window_once || fail "the window did not show"

# Several ticks of the clock, each of which repaints the padded display line.
summary=$(window_answers "$window" 6) || fail "the window did not answer every ping: $summary"
echo "$summary"

# Painted: the window matches the reference outside the display line's second
# line, so the first line shows the date; the returns push the time below the box.
read -r x y <<<"$(window_position)"
"${XIAOSHI_WINDOW_SHOT:?}" "$x" "$y" 325 73 "$work/shot.png" "${XIAOSHI_REFERENCE:?}" 32 48 201 25 ||
  fail "the window differs from the reference"

summary=$(window_answers "$window" 2) || fail "the window stopped answering: $summary"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASS: painted, and every ping answered"
