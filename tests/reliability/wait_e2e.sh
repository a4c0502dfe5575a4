#!/usr/bin/env bash
# The real program against a time service that keeps it waiting: one that accepts and never
# answers (blackhole), or one that answers after 9.3 s (late). Throughout the start-up requests
# and a calibration the window answers every window-manager ping within 100 ms; during the
# calibration's wait it follows a drag, and a second click on the calibrate button is ignored.
# Usage: wait_e2e.sh PROGRAM TIME_SERVICE_BASE blackhole|late
Program=$1
Base=$2
Fault=$3
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
# In a network namespace of its own the service's fixed port is ours alone; without one the
# test's lock has to do.
enter_own_network "no network namespace here; the time service port is shared" "$@"
make_work rel

case $Fault in
# Start-up: a failed date ends the first call, then the date and the time calls fail alone; no
# clock runs, so nothing is probed.
blackhole) startup_requests=3 click_requests=1 title=$Caption set_time=0 probing=0 ;;
# Start-up: date and time, then the date, then the time, and then the probes of the running
# clock, one at a time, each the time alone; the click asks date and time. Answers
# 9.3 s late place the service's second no closer than 10 s; the computer's clock, hours from
# the served 12:34:56, lies outside that span, so the write brings it closer: it is made and
# confirmed.
late) startup_requests=4 click_requests=2 title=$Confirmation set_time=1 probing=1 ;;
*) fail "no such service: $Fault" ;;
esac

fault_server_port "$Base"
setup_session
start_xvfb
start_mock_clock
start_fault_server "$Fault"

# asked: the paths the service was asked for, in order.
asked() { sed -n 's/^GET //p' "$work/requests"; }

# check_pings LOG WHAT: every ping of LOG answered within 100 ms.
check_pings() {
  local pings slowest unanswered
  read -r pings slowest unanswered <<<"$(ping_summary "$1")"
  echo "$2: $pings pings, the slowest answered in $slowest ms"
  ((pings > 0)) || fail "$2: no ping was sent"
  ((unanswered == 0)) || fail "$2: in $unanswered seconds a ping went unanswered for 100 ms"
}

start_program
wait_for 60 find_window_once || fail "the window did not show"
xdotool windowmove --sync "$window" 0 0 2>/dev/null || true

# Start-up: pinged until the service has ended all the start-up answers.
startup_over() { (($(answers_ended) >= startup_requests)); }
(wait_for 90 startup_over; touch "$work/startup-over") &
started+=("$!")
ping_until "$work/startup-over" "$work/startup-pings"
startup_over || fail "the start-up requests did not end within 90 s"
check_pings "$work/startup-pings" "start-up"
# The probes of a running clock follow the start-up's requests, each the time alone.
(($(requests_taken) >= startup_requests)) ||
  fail "start-up made $(requests_taken) requests, not $startup_requests"
((probing || $(requests_taken) == startup_requests)) ||
  fail "start-up made $(requests_taken) requests, not $startup_requests, and no clock to probe"
(($(asked | tail -n +$((startup_requests + 1)) | grep -cvx /time/time.asp) == 0)) ||
  fail "start-up asked more than its $startup_requests requests and probes: $(asked | tr '\n' ' ')"

# The calibration: the first click waits for its answers; meanwhile the window is pinged,
# dragged by its title strip, and clicked again.
: >"$work/requests"
calls_before=$(set_time_seen)
click_window 292 48
box_file=$work/box-shown
(wait_for 60 find_box_once "$title" && echo "$box" >"$box_file.tmp" && mv "$box_file.tmp" "$box_file") &
started+=("$!")
ping_until "$box_file" "$work/click-pings" &
pinger=$!
started+=("$pinger")

sleep 1
[[ ! -e $box_file ]] || fail "the box came before the service could have answered"
pointer_to 150 12
xdotool mousedown 1
pointer_to 190 52
wait_for 5 window_at 41 41 || fail "the window does not follow a drag while it waits: $(window_position "$window")"
xdotool mouseup 1
click_window 292 48

wait "$pinger"
[[ -s $box_file ]] || fail "no box after the calibrate click"
box=$(cat "$box_file")
check_pings "$work/click-pings" "calibration"
(($(windows_named "$title" | grep -cvx "$window") == 1)) || fail "more than one box"
# A second click would ask the date again; the probes ask the time alone.
(($(asked | grep -cx /time/date.asp) == 1)) ||
  fail "the calibration asked the date $(asked | grep -cx /time/date.asp) times: the second click ran"
(($(requests_taken) >= click_requests)) ||
  fail "the calibration made $(requests_taken) requests, not $click_requests"
(($(set_time_seen) - calls_before == set_time)) ||
  fail "the mock clock service saw $(($(set_time_seen) - calls_before)) SetTime calls, not $set_time"
try_close_box "$title" || fail "the box did not close"

kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(tail -5 "$work/program.log")"
if grep -qE 'runtime error|Sanitizer' "$work/program.log"; then
  fail "the program reported: $(grep -m3 -E 'runtime error|Sanitizer' "$work/program.log")"
fi
echo "PASS: $Fault"
