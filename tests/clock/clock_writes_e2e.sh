#!/usr/bin/env bash
# End to end: what a calibration writes through the mock timedated, or why it writes nothing,
# against a time service over loopback HTTP that serves Beijing time.
#
#   clock_writes_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL CASE
#
# CASE is one of:
#   zones     the development service (nginx, started in New York's zone) on the true clock; the
#             program under Asia/Shanghai, UTC and America/New_York writes the same true instant
#   midnight  the service's clock runs up to its midnight (the nearest one of Beijing's, so the
#             correction stays small) and holds each date answer back 1.5 s; a click at
#             23:59:59.3 writes the new day's 00:00:0x within 0.5 s of the service, or refuses
#   far       the service's clock in 2099: a click asks first (校时确认); Escape (取消) writes
#             nothing, Return (校准) writes the service's time and confirms
#   twelve    the time on the 12-hour clock (03:45:48 PM, then 下午 3:45:48): start-up seeds the
#             clock from it at once (no retry follows), and a click writes the true time
#   lines     every body followed by CR LF: the confirmation is one line, the instant true
#   slow      every answer 9.9 s after the service read its clock (XIAOSHI_SLOW_DELAY seconds,
#             when set, to measure), which serves this machine's own clock: that clock lies
#             within the span the answers leave, so nothing is written and the box says it
#             already agrees; with a delay set, a write is allowed and its error, within 0.5 s
#             plus half the span, reported
#
# The system bus is a dbus-daemon of the test's own with the mock timedated on it: the
# machine's clock is never reached. What the boxes say is read through the box log.
set -euo pipefail

# Kept in the environment: the script runs again inside a network of its own.
export XIAOSHI_WRITES_CASE=${4:-${XIAOSHI_WRITES_CASE:-}}
case_name=$XIAOSHI_WRITES_CASE
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_service_test "${@:1:3}"
make_work e2e

readonly CalibrateX=292 CalibrateY=48

start_mock_clock

# The Beijing time of this machine's clock, in seconds since the epoch and of the day.
beijing_second_of_day() { TZ=Asia/Shanghai date +%H:%M:%S | awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }'; }

# Waits while Beijing midnight is less than a minute away, so a run does not straddle it.
clear_of_midnight() {
  local s
  s=$(beijing_second_of_day)
  if ((s > 86340)); then sleep $((86400 - s + 2)); fi
}

# The test time service in offset mode on the build's port, with the options given; each answer
# it sends is logged to $work/answers.
start_py_service() {
  : >"$work/answers"
  /usr/bin/python3 "$test_service_py" --mode offset --port "$port" --log "$work/answers" \
    --ready "$work/service.port" "$@" 2>"$work/service.err" &
  service_pid=$!
  started+=("$service_pid")
  wait_for 20 test -s "$work/service.port" || fail "the test time service did not start"
}

stop_py_service() {
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
  rm -f "$work/service.port"
}

# How many answers the service has sent: the python one's log, or nginx's access log.
answers_sent() {
  if [[ -f $work/service/access.log ]]; then grep -c . "$work/service/access.log" || true
  else grep -c . "$work/answers" || true; fi
}
# dates_asked: how many of them asked for the date; the probes ask for the time alone.
dates_asked() {
  if [[ -f $work/service/access.log ]]; then grep -c 'date\.asp' "$work/service/access.log" || true
  else grep -c 'date\.asp' "$work/answers" || true; fi
}
answers_at_least() { (($(answers_sent) >= $1)); }
clear_answers() {
  if [[ -f $work/service/access.log ]]; then : >"$work/service/access.log"; else : >"$work/answers"; fi
}

desktop_up=''
# run_program ZONE: the program in that zone, its window found and its four start-up answers in.
run_program() {
  if [[ -z $desktop_up ]]; then
    start_xvfb
    setup_session
    start_openbox
    desktop_up=1
  fi
  clear_answers
  TZ=$1 start_program_logging_boxes
  find_window
  wait_for 60 answers_at_least 4 || fail "the start-up requests were not answered"
  sleep 0.3
}

# calibrate: a click, then the first box of the program's; sets $box and $box_title.
calibrate() {
  click_window $CalibrateX $CalibrateY
  wait_for 40 any_box || fail "no box after the click"
}
# The title is the box log's: xdotool's search by name can take one title for another.
any_box() {
  local title
  for title in "$Confirmation" "$Caption" "$Question"; do
    if find_box_once "$title"; then
      box_title=$(tail -n1 "$work/boxes" | cut -f1)
      return 0
    fi
  done
  return 1
}

case $case_name in
zones)
  # The service's own zone is New York's: it must serve Beijing time all the same.
  TZ=America/New_York start_service
  results=()
  for zone in Asia/Shanghai UTC America/New_York; do
    clear_of_midnight
    run_program "$zone"
    before=$(set_time_calls | wc -l)
    calibrate
    [[ $box_title == "$Confirmation" ]] || fail "$zone: no confirmation: $(tail -n1 "$work/boxes")"
    close_box
    mapfile -t calls < <(set_time_calls)
    ((${#calls[@]} == before + 1)) || fail "$zone: expected one SetTime more: ${calls[*]}"
    check_true_call "${calls[-1]}"
    results+=("$zone ${offset_ms} ms")
    stop_program
  done
  echo "measured: off the true time by ${results[*]}"
  echo "PASS: under three zones the program wrote the true instant, within 2 s"
  ;;
midnight)
  # The service's midnight comes 25 s from now: its clock is this machine's plus $shift.
  now=${EPOCHREALTIME/./}
  now_s=$((now / 1000000))
  sod=$(beijing_second_of_day)
  midnight=$((sod < 43200 ? now_s - sod : now_s - sod + 86400))
  shift_us=$(((midnight - 25) * 1000000 - now))
  start_py_service --offset "$(awk -v u="$shift_us" 'BEGIN { printf "%.6f", u / 1e6 }')" \
    --date-delay 1.5
  new_day=$(TZ=Asia/Shanghai date -d "@$midnight" +%F)
  run_program Asia/Shanghai
  # The click at the service's 23:59:59.3.
  click_at=$(((midnight - 25) * 1000000 - shift_us + 24300000))
  left=$((click_at - ${EPOCHREALTIME/./}))
  ((left > 0)) || fail "start-up took too long: the click is ${left#-} us late"
  sleep "$(awk -v u="$left" 'BEGIN { printf "%.6f", u / 1e6 }')"
  before=$(set_time_calls | wc -l)
  calibrate
  said=$(tail -n1 "$work/boxes")
  close_box
  mapfile -t calls < <(set_time_calls)
  if [[ $said == "$Caption"$'\t'* ]]; then
    [[ $said == *无法确定日期* ]] || fail "a failure box that is not the midnight one: $said"
    ((${#calls[@]} == before)) || fail "the refusal wrote the clock: ${calls[*]}"
    echo "PASS: the click across the service's midnight refused: $said"
    exit 0
  fi
  [[ $said =~ ^$Confirmation$'\t'网络时间：$new_day\ 00:00:0[0-9]现在已经校准！$ ]] ||
    fail "the confirmation does not tell $new_day 00:00:0x: $said"
  ((${#calls[@]} == before + 1)) || fail "expected one SetTime more: ${calls[*]}"
  read -r _ usec relative _ <<<"${calls[-1]}"
  [[ $relative == True ]] || fail "SetTime was not relative"
  off_ms=$(((usec - shift_us) / 1000))
  # Half a second, the most a fast answer leaves unknown, and 100 ms for the exchanges.
  ((off_ms >= -600 && off_ms <= 600)) || fail "written $off_ms ms off the service's time"
  echo "measured: written $off_ms ms off the service's time; box: $said"
  echo "PASS: the click at the service's 23:59:59.3 wrote $new_day 00:00:0x"
  ;;
far)
  now=${EPOCHREALTIME/./}
  shift_us=$(($(date -u -d '2099-06-01 04:00:00' +%s) * 1000000 - now))
  start_py_service --offset "$(awk -v u="$shift_us" 'BEGIN { printf "%.6f", u / 1e6 }')"
  run_program UTC
  calibrate
  [[ $box_title == "$Question" ]] || fail "no question first: $box_title: $(cat "$work/boxes")"
  asked=$(tail -n1 "$work/boxes")
  [[ $asked == *本机时间：*'\n'网络时间：2099-06-01\ 12:0* ]] ||
    fail "the question does not tell both: $asked"
  box_keys Escape
  wait_for 10 box_gone || fail "the question did not close on Escape"
  sleep 1
  ! any_box || fail "取消 was followed by a box titled $box_title"
  (($(set_time_calls | wc -l) == 0)) || fail "取消 wrote the clock: $(set_time_calls)"
  calibrate
  [[ $box_title == "$Question" ]] || fail "no question the second time"
  box_keys Return
  wait_for 10 box_gone || fail "the question did not close on Return"
  wait_for 10 any_box || fail "no box after 校准"
  [[ $box_title == "$Confirmation" ]] || fail "no confirmation after 校准: $(tail -n1 "$work/boxes")"
  said=$(tail -n1 "$work/boxes")
  close_box
  mapfile -t calls < <(set_time_calls)
  ((${#calls[@]} == 1)) || fail "expected one SetTime: ${calls[*]}"
  read -r _ usec _ <<<"${calls[0]}"
  off_ms=$(((usec - shift_us) / 1000))
  ((off_ms >= -600 && off_ms <= 600)) || fail "written $off_ms ms off the service's time"
  echo "measured: asked: $asked"
  echo "measured: written $off_ms ms off the service's time; box: $said"
  echo "PASS: a correction to 2099 was asked first; 取消 wrote nothing, 校准 wrote it"
  ;;
twelve)
  for form in pm zh; do
    clear_of_midnight
    start_py_service --time-form "$form"
    run_program UTC
    # A time the start-up could not read would be tried again after 2.5 to 5 s, asking the
    # date again; the probes that follow the four ask for the time alone.
    sleep 6
    (($(answers_sent) >= 4 && $(dates_asked) == 2)) ||
      fail "$form: start-up tried again: $(cat "$work/answers")"
    before=$(set_time_calls | wc -l)
    calibrate
    said=$(tail -n1 "$work/boxes")
    [[ $box_title == "$Confirmation" ]] || fail "$form: no confirmation: $said"
    close_box
    mapfile -t calls < <(set_time_calls)
    ((${#calls[@]} == before + 1)) || fail "$form: expected one SetTime more: ${calls[*]}"
    check_true_call "${calls[-1]}"
    echo "measured: $form: $(grep -m1 time.asp "$work/answers" | cut -d' ' -f1) answered; $offset_ms ms off; $said"
    stop_program
    stop_py_service
  done
  echo "PASS: 12-hour times seeded the clock at start-up and were written true"
  ;;
lines)
  clear_of_midnight
  start_py_service --line-end
  run_program UTC
  calibrate
  said=$(tail -n1 "$work/boxes")
  close_box
  [[ $said =~ ^$Confirmation$'\t'网络时间：[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}现在已经校准！$ ]] ||
    fail "the confirmation is not one line: $said"
  mapfile -t calls < <(set_time_calls)
  ((${#calls[@]} == 1)) || fail "expected one SetTime: ${calls[*]}"
  check_true_call "${calls[0]}"
  echo "measured: $offset_ms ms off; $said"
  echo "PASS: bodies ending in CR LF gave a one-line confirmation and a true write"
  ;;
slow)
  delay=${XIAOSHI_SLOW_DELAY:-9.9}
  clear_of_midnight
  start_py_service --date-delay "$delay" --time-delay "$delay"
  run_program UTC
  before=$(set_time_calls | wc -l)
  clicked=$(now_ms)
  calibrate
  boxed=$(now_ms)
  said=$(tail -n1 "$work/boxes")
  close_box
  mapfile -t calls < <(set_time_calls)
  if [[ $said == "$Caption"$'\t'本机时间已与网络时间一致* ]]; then
    ((${#calls[@]} == before)) || fail "the refusal wrote the clock: ${calls[*]}"
    echo "measured: answers $delay s late: left alone after $((boxed - clicked)) ms: $said"
    echo "PASS: a service $delay s late wrote nothing and said the clock already agrees"
    exit 0
  fi
  [[ -n ${XIAOSHI_SLOW_DELAY:-} ]] || fail "answers $delay s late, and the box says: $said"
  [[ $said == "$Confirmation"$'\t'* ]] || fail "neither written nor refused as slow: $said"
  ((${#calls[@]} == before + 1)) || fail "expected one SetTime more: ${calls[*]}"
  read -r _ usec _ <<<"${calls[-1]}"
  echo "measured: answers $delay s late: written $((usec / 1000)) ms off the true time"
  echo "PASS: answers $delay s late were written"
  ;;
*)
  echo "usage: $0 PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL zones|midnight|far|twelve|lines|slow" >&2
  exit 2
  ;;
esac
