#!/usr/bin/env bash
# End to end: at start-up the real program asks the time service four times, date, time, date, time,
# and then probes the edge of its second with the time request alone; the HTTP module is opened
# then, and never by a second start, --help, --version or a start without a display (the
# loader's own record, LD_DEBUG=files, names every file it opens).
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

# opened NAME FILE: whether the runs logged to $work/ld-NAME.* opened a file named FILE.
opened() { grep -qs "file=\(.*/\)\?$2 " "$work/ld-$1".*; }
# run_traced NAME ARGS...: the program with ARGS, its loader's record to $work/ld-NAME.PID.
run_traced() {
  local name=$1
  shift
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld-$name" timeout 20 "$Program" "$@" >>"$work/program.log" 2>&1 || true
}
# no_module NAME WHAT: the record is there, and names no HTTP module.
no_module() {
  opened "$1" 'libc\.so\.6' || fail "no loader's record of $2"
  ! opened "$1" 'xiaoshi-http-qt\.so' || fail "$2 opened the HTTP module"
}
for option in --help --version; do
  run_traced "${option#--}" "$option"
  no_module "${option#--}" "$option"
done
# Before the first start: with one running, this would be a second start.
DISPLAY='' WAYLAND_DISPLAY='' QT_QPA_PLATFORM=xcb run_traced no-display
no_module no-display "a start without a display"

start_xvfb
setup_session
# The first start's loader keeps its record too.
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld-first" start_program

seen_at_least() { [ -f "$log" ] && [ "$(wc -l <"$log")" -ge "$1" ]; }
wait_for 30 seen_at_least 4 || fail "the program did not make four requests"
# The probes begin once the start-up's answers are in, at the next edges of the service's second.
wait_for 10 seen_at_least 5 || fail "no probe followed the four requests"
# Any other request would come now; then the program has had its chance.
sleep 2
kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself"
opened first 'xiaoshi-http-qt\.so' || fail "the first start did not open the HTTP module"
run_traced second
no_module second "a second start"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended with the second start"
stop_program

expected='GET /time/date.asp 200
GET /time/time.asp 200
GET /time/date.asp 200
GET /time/time.asp 200'
[ "$(head -n 4 "$log")" = "$expected" ] || fail "the requests were not date, time, date, time: $(head -n 4 "$log" | tr '\n' ';')"
others=$(tail -n +5 "$log" | grep -cvx 'GET /time/time.asp 200' || true)
((others == 0)) || fail "$others of the requests after the four were not the time alone: $(tail -n +5 "$log" | tr '\n' ';')"
echo "PASS: date, time, date, time, then $(($(wc -l <"$log") - 4)) probes of the time alone; the module opened by the first start alone"
