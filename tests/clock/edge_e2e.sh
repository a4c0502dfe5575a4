#!/usr/bin/env bash
# End to end, to the millisecond: against a time service whose second turns at this machine's
# .337, when the display line's shown second turns and what a calibration writes, each against
# the service's own turn; or how many requests the service sees.
#
#   edge_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL CASE
#
# CASE is one of:
#   0, 20, 100  the service answers that many milliseconds after it took the request, half
#               before it reads its clock and half after; R/A (10/50): R before, A after.
#               Each of XIAOSHI_EDGE_STARTS (3) fresh starts, at a random moment of a second:
#               from 11 s after it the observer stamps each change of the line's pixels for
#               3 s (the edge as the probes behind the window found it); 15 s after the start
#               a click at a random moment of the second writes through the mock timedated
#               (the error: the offset given less the service's true offset); then
#               for XIAOSHI_EDGE_WATCH (10) seconds the observer stamps each change of the
#               line's pixels (the error: how far it lies from the service's turn). The window
#               is pinged from the start-up's answers to the click and while it is watched.
#               Every turn and every write within 10 ms plus the asymmetry (half of A less R),
#               and every ping answered within 250 ms.
#   requests    the program and the service under the clock-shift shim: the first minute after
#               start-up in real time, then an hour simulated (2 s pass every 50 ms but in
#               a quarter-second window around each of the service's turns and for 1.5 s after
#               each answer: tests/lib/edge.sh, pass_served_until).
#               At most 16 requests in the first minute and 60 in the hour after it; then a
#               click writes within 10 ms and asks nothing but its own two requests.
#
# The observer is $XIAOSHI_PIXEL_WATCH (bench/tools/pixel_watch), the shim
# $XIAOSHI_CLOCK_SHIFT_SHIM; what the boxes say is read through the box log. The system bus is
# a dbus-daemon of the test's own with the mock timedated on it: the machine's clock is never
# reached.
set -euo pipefail

# Kept in the environment: the script runs again inside a network of its own.
export XIAOSHI_EDGE_CASE=${4:-${XIAOSHI_EDGE_CASE:-}}
case_name=$XIAOSHI_EDGE_CASE
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_service_test "${@:1:3}"
make_work e2e

readonly Starts=${XIAOSHI_EDGE_STARTS:-3} WatchSeconds=${XIAOSHI_EDGE_WATCH:-10} TargetMs=10
# Watched 11 s after the start, before the click.
readonly BeforeSeconds=3
readonly CalibrateX=292 CalibrateY=48

start_mock_clock
start_xvfb
setup_session
start_openbox
true_us=$(edge_true_offset_us)
export TZ=UTC

# The failures, one sentence.
joined() {
  local text
  text=$(printf '%s; ' "$@")
  echo "${text%; }"
}

# A random part of a second, to sleep.
random_fraction() { printf '0.%03d' $((RANDOM % 1000)); }

# sleep_until_ms MS: sleeps until this machine's clock reads MS (milliseconds since the epoch).
sleep_until_ms() {
  local left=$(($1 - $(now_ms)))
  ((left <= 0)) || sleep "$(awk -v m="$left" 'BEGIN { printf "%.3f", m / 1000 }')"
}

# Whether the box log holds more than COUNT boxes.
boxes_after() { (($(boxes_logged) > $1)); }
boxes_logged() { grep -c '' "$work/boxes" || true; }

# calibrate: a click on the calibrate picture, its box closed; the box must be the
# confirmation and exactly one SetTime must follow. Sets $write_error_ms, the offset it gave
# less the service's true offset, and $said, the box's words.
calibrate() {
  local mark boxes title usec relative
  mark=$(clock_calls_mark)
  boxes=$(boxes_logged)
  click_window $CalibrateX $CalibrateY
  wait_for 40 boxes_after "$boxes" || fail "no box after the click"
  said=$(tail -n1 "$work/boxes")
  title=${said%%$'\t'*}
  find_box "$title"
  close_box "$title"
  [[ $title == "$Confirmation" ]] || fail "the click was not confirmed: $said"
  mapfile -t calls < <(set_time_calls "$mark")
  ((${#calls[@]} == 1)) || fail "expected one SetTime after the click, the mock saw ${#calls[@]}"
  read -r _ usec relative _ <<<"${calls[0]}"
  [[ $relative == True ]] || fail "SetTime was not relative: ${calls[0]}"
  write_error_ms=$(awk -v u="$usec" -v t="$true_us" 'BEGIN { printf "%.1f", (u - t) / 1000 }')
}

# One fresh start for a delay case: its turns' errors go to $work/turns, its write's error to
# $work/writes, each with the start's number; the pings' summary to $work/pings.
one_start() {
  local n=$1 from started_ms turns
  clear_of_served_midnight 60
  from=$(($(answers_logged) + 1))
  sleep "$(random_fraction)"
  started_ms=$(now_ms)
  TZ=UTC start_program_logging_boxes
  find_window
  wait_for 60 answers_since "$from" 4 || fail "start $n: the start-up requests were not answered"
  # Pinged until the click: the edge is found meanwhile, beside the window's work.
  local until_click
  until_click=$(awk -v m=$((started_ms + 15000 - $(now_ms))) 'BEGIN { printf "%.3f", m / 1000 }')
  window_answers "$window" "$until_click" >"$work/ping.out" 2>&1 &
  local ping_pid=$!
  # Before the click too: what the probes behind the window found alone, with no click's own.
  sleep_until_ms $((started_ms + 11000))
  watch_line "$BeforeSeconds"
  cp "$work/line.watch" "$work/line-$n-before.watch"
  turns=$(turn_errors "$work/line.watch")
  (($(grep -c . <<<"$turns") >= BeforeSeconds - 1)) ||
    fail "start $n: before the click the line changed $(grep -c . <<<"$turns") times in $BeforeSeconds s"
  sed "s/^/$n /" <<<"$turns" >>"$work/turns"
  echo "measured: start $n: before the click the shown second turned off the service's by" \
    "$(error_summary <<<"$turns"); $(tr '\n' ' ' <<<"$turns")"
  sleep_until_ms $((started_ms + 15000))
  if ! wait "$ping_pid"; then echo "$n unanswered before the click: $(cat "$work/ping.out")" >>"$work/pings"; fi
  sleep "$(random_fraction)"
  calibrate
  echo "$n $write_error_ms" >>"$work/writes"
  echo "measured: start $n: the click $(($(now_ms) - started_ms)) ms after the start wrote" \
    "$write_error_ms ms off the service's clock: $said"
  window_answers "$window" "$WatchSeconds" >"$work/ping.out" 2>&1 &
  ping_pid=$!
  watch_line "$WatchSeconds"
  if ! wait "$ping_pid"; then echo "$n unanswered after the click: $(cat "$work/ping.out")" >>"$work/pings"; fi
  # Kept for a look at a failed run ($keep_work).
  cp "$work/line.watch" "$work/line-$n.watch"
  turns=$(turn_errors "$work/line.watch")
  # A second a turn; one less where the click's correction turned the line already and the
  # next tick drew the same second again.
  (($(grep -c . <<<"$turns") >= WatchSeconds - 1)) ||
    fail "start $n: the line changed $(grep -c . <<<"$turns") times in $WatchSeconds s"
  sed "s/^/$n /" <<<"$turns" >>"$work/turns"
  echo "measured: start $n: the shown second turned off the service's by $(error_summary <<<"$turns");" \
    "$(tr '\n' ' ' <<<"$turns")"
  echo "measured: observer resolution $(watch_resolution "$work/line.watch")"
  stop_program
}

delay_test() {
  delay_case "$case_name"
  local limit=$((TargetMs + asymmetry_ms)) failures=()
  start_edge_service
  : >"$work/turns"
  : >"$work/writes"
  : >"$work/pings"
  for ((s = 1; s <= Starts; s++)); do one_start "$s"; done
  echo "measured: answers after ${request_delay} s + ${answer_delay} s; target +-$limit ms"
  echo "measured: turns: $(cut -d' ' -f2 "$work/turns" | error_summary)"
  echo "measured: writes: $(cut -d' ' -f2 "$work/writes" | error_summary)"
  cut -d' ' -f2 "$work/turns" | within_ms "$limit" ||
    failures+=("the shown second turned off the service's by $(cut -d' ' -f2 "$work/turns" | error_summary)")
  cut -d' ' -f2 "$work/writes" | within_ms "$limit" ||
    failures+=("calibrations wrote $(cut -d' ' -f2 "$work/writes" | tr '\n' ' ')ms off the service's clock")
  [[ ! -s $work/pings ]] || failures+=("pings went unanswered: $(cat "$work/pings")")
  ((${#failures[@]} == 0)) || fail "beyond +-$limit ms (answers after $case_name ms): $(joined "${failures[@]}")"
  echo "PASS: with answers after $case_name ms, every turn and write within +-$limit ms of the service's edge"
}

requests_test() {
  local first minute_end hour_end in_minute in_hour from
  : "${XIAOSHI_CLOCK_SHIFT_SHIM:?the clock-shift shim is not known}"
  start_clock_shift
  # The service's midnight may pass in the simulated hour: the display moves its date on; only
  # a click on it might be refused, and the click is a second of the day's 86,400.
  start_edge_service --shift-file "$shift_file" --rate-file "$rate_file"
  : >"$work/boxes"
  LD_PRELOAD=$(shift_preload "$Program" "$XIAOSHI_CLOCK_SHIFT_SHIM" "${XIAOSHI_BOX_LOG_MODULE:?}") \
    XIAOSHI_BOX_LOG=$work/boxes XIAOSHI_CLOCK_SHIFT_FILE=$shift_file \
    XIAOSHI_CLOCK_SHIFT_WAKE_MS=$SimulatedWakeMs start_program
  find_window
  wait_for 60 answers_since 1 4 || fail "the start-up requests were not answered"
  first=$(awk 'NR == 1 { print $2 }' "$work/answers")
  minute_end=$(awk -v f="$first" 'BEGIN { printf "%.6f", f + 60 }')
  hour_end=$(awk -v f="$first" 'BEGIN { printf "%.6f", f + 3660 }')
  # The first minute in real time, then the hour after it simulated.
  pass_served_until "$minute_end"
  pass_served_until "$hour_end" "$SimulatedStep"
  sleep 0.2
  in_minute=$(answers_between 0 "$minute_end")
  in_hour=$(answers_between "$minute_end" "$hour_end")
  echo "measured: $in_minute requests in the first minute (at most 16), $in_hour in the hour after it (at most 60)"
  from=$(($(answers_logged) + 1))
  # The service's clock is ahead of this machine's by the simulated time too.
  true_us=$(($(edge_true_offset_us) + boot_ns / 1000))
  calibrate
  clicked=$(answers_logged "$from")
  echo "measured: the click after the hour wrote $write_error_ms ms off the service's clock" \
    "with $clicked requests: $said"
  local failures=()
  ((in_minute <= 16)) || failures+=("$in_minute requests in the first minute")
  ((in_hour <= 60)) || failures+=("$in_hour requests in the hour after it")
  within_ms "$TargetMs" <<<"$write_error_ms" ||
    failures+=("the click after the hour wrote $write_error_ms ms off the service's clock (target +-$TargetMs ms)")
  ((clicked == 2)) || failures+=("the click after the hour made $clicked requests, not its own two")
  ((${#failures[@]} == 0)) || fail "$(joined "${failures[@]}")"
  echo "PASS: $in_minute requests in the first minute, $in_hour in the hour after; the click wrote $write_error_ms ms off"
}

case $case_name in
requests) requests_test ;;
[0-9]*) delay_test ;;
*)
  echo "usage: $0 PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL 0|20|100|R/A|requests" >&2
  exit 2
  ;;
esac
