#!/usr/bin/env bash
# End to end: the window answers while a calibration waits on the clock service, and what the
# service is asked to set stays true however long the wait.
#   (a) the bus daemon stands still (SIGSTOP) while the program connects, then goes on;
#   (b) the service takes its time to answer, as behind a password prompt;
#   (c) the service leaves after the call reached it: the box says the result is unknown.
#
#   clock_service_wait_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
#
# The system bus is a dbus-daemon of the test's own with the mock timedated on it: the
# machine's clock is never reached.
set -euo pipefail

# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_service_test "$@"
make_work e2e

# The private system bus, before anything could reach the machine's own.
start_mock_clock
pick_zone
start_program_on_true_time

# The calibrate picture is at window pixels (272, 28) to (311, 67).
readonly CalibrateX=292 CalibrateY=48

# (a) The bus stands still from before the click for 6 s.
kill -STOP "$system_bus_pid"
click_window $CalibrateX $CalibrateY
stalled=$(window_answers "$window" 6) ||
  fail "the window did not answer while the bus stood still: $stalled"
resume_bus
wait_for 20 find_box_once "$Confirmation" || fail "no confirmation once the bus went on"
close_box
mapfile -t calls < <(set_time_calls)
[ "${#calls[@]}" -eq 1 ] || fail "expected one SetTime, the mock took ${#calls[@]}: ${calls[*]}"
check_true_call "${calls[0]}"
stalled_offset=$offset_ms

# (b) The service answers after 6 s.
mock_set_time 'import time; time.sleep(6)'
click_window $CalibrateX $CalibrateY
slow=$(window_answers "$window" 5) ||
  fail "the window did not answer while the service was slow: $slow"
wait_for 20 find_box_once "$Confirmation" || fail "no confirmation from the slow service"
close_box
mapfile -t calls < <(set_time_calls)
[ "${#calls[@]}" -eq 2 ] || fail "expected two SetTime, the mock took ${#calls[@]}: ${calls[*]}"
check_true_call "${calls[1]}"
slow_offset=$offset_ms

# (c) The service leaves as soon as the call reaches it.
mock_set_time 'import os; os._exit(0)'
click_window $CalibrateX $CalibrateY
wait_for 20 find_box_once "$Caption" || fail "no box when the service left"
box_says "$NoAnswerText"
close_box
mapfile -t calls < <(set_time_calls)
[ "${#calls[@]}" -eq 3 ] || fail "the call did not reach the service before it left: ${calls[*]}"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"

echo "measured: bus stood still 6 s: $stalled; offset $stalled_offset ms"
echo "measured: service slow 6 s: $slow; offset $slow_offset ms"
echo "PASS: the window answered while the bus stood still and while the service was slow, both" \
  "calls were relative and true, and a service that left got the unknown-result box"
