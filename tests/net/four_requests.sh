#!/usr/bin/env bash
# End to end: at start-up the real program asks the time service four times, date, time, date, time.
#
#   four_requests.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
#
# The program reads no setting at run time, so the service is started where the build's
# TimeServiceBase points. The test runs in a network namespace of its own where it can: there
# the port is surely free, and no other test's program can reach this service and add requests.
set -euo pipefail

# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_service_test "$@"
make_work four

start_service
log=$work/service/access.log

start_xvfb
setup_session
start_program

four_seen() { [ -f "$log" ] && [ "$(wc -l <"$log")" -ge 4 ]; }
wait_for 30 four_seen || fail "the program did not make four requests"
# Any request beyond the four would come now; then the program has had its chance.
sleep 2
kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true

expected='GET /time/date.asp 200
GET /time/time.asp 200
GET /time/date.asp 200
GET /time/time.asp 200'
[ "$(cat "$log")" = "$expected" ] || fail "the requests were not date, time, date, time"
echo "PASS: date, time, date, time"
