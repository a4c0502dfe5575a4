#!/usr/bin/env bash
# End to end: a calibration while the system bus daemon stands still (SIGSTOP) for longer than
# the program waits to connect. The window answers throughout, the box says the clock service
# is unavailable and nothing changed; later clicks while the call given up on still waits say
# the service is busy and leave no thread or socket more; once the daemon goes on no SetTime is
# sent after all.
#
#   clock_bus_stalled_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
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

kill -STOP "$system_bus_pid"
clicked_ms=$(now_ms)
click_window 292 48
# Pings all the while the program waits to connect (25 s) and its box is up.
window_answers "$window" 32 >"$work/pings" 2>&1 &
pinger=$!
started+=("$pinger")
wait_for 45 find_box_once "$Caption" || fail "no box while the bus stood still"
box_ms=$(($(now_ms) - clicked_ms))
box_says "$UnavailableText"
close_box
wait "$pinger" || fail "the window did not answer while the bus stood still: $(cat "$work/pings")"
unset 'started[-1]'

# The call given up on still waits in its thread while the daemon stands still. Later clicks
# say the service is busy, at once, and leave nothing more behind.
threads() { awk '/^Threads:/ { print $2 }' "/proc/$program_pid/status"; }
fds() { find "/proc/$program_pid/fd" -mindepth 1 -maxdepth 1 | wc -l; }
threads_before=$(threads) fds_before=$(fds)
for click in 1 2 3; do
  clicked_ms=$(now_ms)
  click_window 292 48
  wait_for 10 find_box_once "$Caption" || fail "no box for click $click while the earlier call waits"
  busy_ms=$(($(now_ms) - clicked_ms))
  box_says "$BusyText"
  close_box
done
sleep 0.5
[[ $(threads) -le $threads_before ]] || fail "threads $threads_before -> $(threads) after three busy clicks"
[[ $(fds) -le $fds_before ]] || fail "open files $fds_before -> $(fds) after three busy clicks"
resume_bus
# The connection the program gave up completes now; its call must never go out.
sleep 3
mapfile -t calls < <(set_time_calls)
[ "${#calls[@]}" -eq 0 ] || fail "SetTime went out after the program gave up: ${calls[*]}"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"

echo "measured: bus stood still: $(cat "$work/pings"); box after $box_ms ms;" \
  "busy box after $busy_ms ms; threads $threads_before, open files $fds_before, unchanged"
echo "PASS: the window answered while the bus stood still, the box said unavailable, and" \
  "nothing was sent once the bus went on"
