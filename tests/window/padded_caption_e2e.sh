#!/usr/bin/env bash
# End to end: the time service pads its date answer with 65,000 carriage returns. The real
# program's window still shows, is painted with the date on the display line, and answers
# the window manager's pings within 100 ms while its clock ticks and repaints.
#
#   padded_caption_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
#
# XIAOSHI_WINDOW_SHOT and XIAOSHI_REFERENCE name the screenshot tool and the reference picture.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/e2e_session.sh
source "$here/../lib/e2e_session.sh"
enter_service_test "$@"

readonly Caption='澜岫时间校对器'
work=$(mktemp -d "${TMPDIR:-/tmp}/xiaoshi-padded.XXXXXX")
started=()
cleanup() {
  end_started
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work/service.log" "$work/program.log"; do
    if [ -s "$log" ]; then
      echo "--- $log" >&2
      tail -n 20 "$log" >&2
    fi
  done
  exit 1
}

/usr/bin/python3 "$here/../lib/test_time_service.py" --mode padded --port "$port" \
  --ready "$work/ready" >"$work/service.log" 2>&1 &
started+=($!)
wait_for 10 test -s "$work/ready" || fail "the padded time service did not start"

start_xvfb
# A bus address that names no socket: with none at all, the D-Bus library
# would start a bus of its own for the display, which outlives the test.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
export QT_QPA_PLATFORM=xcb
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"

"$Program" >"$work/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")

window=''
window_shown() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
  window=$(xdotool search --onlyvisible --pid "$program_pid" --name "^${Caption}\$" 2>/dev/null |
    head -n1) || true
  [[ -n $window ]]
}
# Generous: under load the start-up requests and the first paint may take a while.
wait_for 40 window_shown || fail "the window did not show"

# Several ticks of the clock, each of which repaints the padded display line.
summary=$(window_answers "$window" 6) || fail "the window did not answer every ping: $summary"
echo "$summary"

# Painted: the window matches the reference outside the display line's second
# line, so the first line shows the date; the returns push the time below the box.
read -r x y < <(xwininfo -id "$window" |
  awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
"${XIAOSHI_WINDOW_SHOT:?}" "$x" "$y" 325 73 "$work/shot.png" "${XIAOSHI_REFERENCE:?}" 32 48 201 25 ||
  fail "the window differs from the reference"

summary=$(window_answers "$window" 2) || fail "the window stopped answering: $summary"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASS: painted, and every ping answered"
