#!/usr/bin/env bash
# End to end: the program starts before its time service is up (as at log-in, before the
# network), shows the failure note, and comes alive by itself at its next try once the service
# answers: tries come after waits drawn from 5, 10, 20 s … (each between half and all of it).
#
#   late_network_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
set -euo pipefail

# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_service_test "$@"
make_work e2e

start_xvfb
setup_session
started_at=$(now_ms)
start_program
find_window

# The port stays closed for the first 12 s: the tries at 5 s and before fail.
sleep_until_ms() { local left=$(($1 - ($(now_ms) - started_at))); ((left <= 0)) || sleep "$((left / 1000)).$(printf %03d $((left % 1000)))"; }
sleep_until_ms 11000
shoot_line "$work/note.png" || fail "no picture of the display line"
sleep_until_ms 12000
start_service 2026-12-18 12:34:56

# The tries come after waits drawn from 5, 10 and 20 s (each between half and all of it), so
# the third is at 35 s at the latest: by then the line runs, it leaves the note and ticks.
running() {
  shoot_line "$work/a.png" && ! same_image "$work/a.png" "$work/note.png" && sleep 1.2 &&
    shoot_line "$work/b.png" && ! same_image "$work/a.png" "$work/b.png"
}
wait_for 30 running || fail "the clock did not come alive after the service came up"
alive_ms=$(($(now_ms) - started_at))
((alive_ms < 38000)) || fail "the clock came alive only after ${alive_ms} ms, past the third try"
echo "the clock came alive ${alive_ms} ms after start-up; the service came up at 12000 ms"
# And it answered all along.
window_answers "$window" 2
