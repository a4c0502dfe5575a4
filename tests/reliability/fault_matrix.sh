#!/usr/bin/env bash
# The real program against a time service with one fault at a time: start-up
# must show the failure note, a calibrate click the failure box, the mock clock
# service must see no SetTime, and the window must answer the next event.
# Usage: fault_matrix.sh PROGRAM TIME_SERVICE_BASE [--report FILE] [ROW...]
Program=$1
Base=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
shift 2

report=''
rows=()
while (($#)); do
  case "$1" in
  --report) report=$2; shift 2 ;;
  *) rows+=("$1"); shift ;;
  esac
done

fault_server_port "$Base"

# One row per fault: the fault, what start-up shows (note: the failure note;
# running: a ticking clock) and what a calibrate click gives (failure: the
# failure box and no SetTime; confirm: the confirmation and one SetTime).
# "refused" runs no server at all. The first two rows are the references the
# others are compared with.
matrix=(
  "refused note failure"
  "good running confirm"
  "blackhole note failure"
  "reset note failure"
  "status404 note failure"
  "status500 note failure"
  "empty note failure"
  "blanks note failure"
  "huge note failure"
  "not_gbk note failure"
  "redirect_loop note failure"
  "redirect_file note failure"
  "slow note failure"
  "time_alone running failure"
  "html_200 note failure"
)

setup_session
start_xvfb
start_mock_clock

server_pid=''
start_server() {
  rm -f "$work/ready"
  : >"$work/requests"
  python3 "$here/fault_server.py" --fault "$1" --port "$port" --ready "$work/ready" \
    --log "$work/requests" >"$work/server.log" 2>&1 &
  server_pid=$!
  started+=($server_pid)
  wait_for 10 test -s "$work/ready" || fail "the fault server did not start: $(cat "$work/server.log")"
}

stop_server() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=''
  fi
}

# The display line's area of the main window: Label1's box.
shoot_line() {
  import -window "$window" -crop 201x41+32+32 +repage "$1" 2>/dev/null
}

same_image() {
  [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]
}

box_window() {
  local title=$1 w
  for w in $(windows_named "$title"); do
    [[ $w == "$window" ]] || { echo "$w"; return; }
  done
}

box_shown() { box=$(box_window "$1"); [[ -n $box ]]; }

window_at() { [[ $(window_position "$window") == "$1 $2" ]]; }

results=()
failures=0
row_failed() {
  echo "FAIL [$fault]: $*" >&2
  failures=$((failures + 1))
  verdict=FAIL
}

run_row() {
  fault=$1
  local start_expect=$2 calibrate_expect=$3
  verdict=ok
  [[ $fault == refused ]] || start_server "$fault"
  local calls_before t0 t1 startup_ms calibrate_ms answer_ms shown calls
  calls_before=$(set_time_calls)

  t0=$(now_ms)
  start_program
  wait_for 60 main_window_shown || fail "[$fault] the window did not show"
  t1=$(now_ms)
  startup_ms=$((t1 - t0))
  xdotool windowmove --sync "$window" 0 0 2>/dev/null || true

  # The window shows before its start-up requests are answered: a row that
  # should end on the note waits for it (the refused row makes the reference).
  if [[ $start_expect == note && $fault != refused ]]; then
    line_is_note() { shoot_line "$work/$fault-line-a.png" && same_image "$work/$fault-line-a.png" "$work/note.png"; }
    wait_for 60 line_is_note || true
  fi
  # Start-up: two pictures of the display line, more than two ticks apart.
  sleep 0.5
  shoot_line "$work/$fault-line-a.png"
  sleep 2.2
  shoot_line "$work/$fault-line-b.png"
  local ticking=no
  same_image "$work/$fault-line-a.png" "$work/$fault-line-b.png" || ticking=yes
  case $start_expect in
  note)
    [[ $ticking == no ]] || row_failed "start-up shows a running clock, not the failure note"
    if [[ $fault == refused ]]; then
      cp "$work/$fault-line-a.png" "$work/note.png"
    elif ! same_image "$work/$fault-line-a.png" "$work/note.png"; then
      row_failed "the display line is not the failure note"
    fi
    shown="failure note"
    ;;
  running)
    [[ $ticking == yes ]] || row_failed "start-up shows no running clock"
    same_image "$work/$fault-line-a.png" "$work/note.png" && row_failed "start-up shows the failure note"
    shown="running clock"
    ;;
  esac

  # Calibrate: a click on Image3, then the box.
  : >"$work/requests"
  t0=$(now_ms)
  click_window 292 48
  local title=$Caption
  [[ $calibrate_expect == confirm ]] && title=$ConfirmTitle
  box=''
  if wait_for 30 box_shown "$title"; then
    calibrate_ms=$(($(now_ms) - t0))
    import -window "$box" "$work/$fault-box.png" 2>/dev/null
    if [[ $calibrate_expect == failure ]]; then
      if [[ $fault == refused ]]; then
        cp "$work/$fault-box.png" "$work/failure-box.png"
      elif ! same_image "$work/$fault-box.png" "$work/failure-box.png"; then
        row_failed "the box is not the failure box"
      fi
    fi
    close_box "$box" "$title" || row_failed "the box did not close"
  else
    calibrate_ms=-
    row_failed "no box after the calibrate click"
  fi
  calls=$(($(set_time_calls) - calls_before))
  case $calibrate_expect in
  failure) ((calls == 0)) || row_failed "the mock clock service saw $calls SetTime calls" ;;
  confirm) ((calls == 1)) || row_failed "the mock clock service saw $calls SetTime calls, not 1" ;;
  esac
  local fetches
  fetches=$(grep -c . "$work/requests" || true)

  # The window answers the next event: a drag by the title strip moves it.
  t0=$(now_ms)
  pointer_to 150 12
  xdotool mousedown 1
  pointer_to 190 52
  if wait_for 15 window_at 41 41; then
    answer_ms=$(($(now_ms) - t0))
  else
    answer_ms=-
    row_failed "the window does not follow a drag: $(window_position "$window")"
  fi
  xdotool mouseup 1

  # Still running, and no sanitizer or runtime report on the way.
  kill -0 "$program_pid" 2>/dev/null || row_failed "the program ended: $(tail -5 "$work/program.log")"
  if grep -qE 'runtime error|Sanitizer' "$work/program.log"; then
    row_failed "the program reported: $(grep -m3 -E 'runtime error|Sanitizer' "$work/program.log")"
  fi
  stop_program
  stop_server
  results+=("| $fault | $startup_ms | $shown | $calibrate_ms | $calls | $fetches | $answer_ms | $verdict |")
  echo "$fault: start-up ${startup_ms} ms, $shown; calibrate ${calibrate_ms} ms to the box," \
    "$calls SetTime, $fetches requests; answers a drag in ${answer_ms} ms: $verdict"
}

for entry in "${matrix[@]}"; do
  read -r name start_expect calibrate_expect <<<"$entry"
  # The two references always run; other rows only when asked for, or all.
  if ((${#rows[@]})) && [[ $name != refused && $name != good ]] &&
    [[ ! " ${rows[*]} " == *" $name "* ]]; then
    continue
  fi
  run_row "$name" "$start_expect" "$calibrate_expect"
done

table=$(
  echo "| fault | start-up to window (ms) | display line | click to box (ms) | SetTime calls | requests of the click | drag answered (ms) | result |"
  echo "|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${results[@]}"
)
echo "$table"
[[ -z $report ]] || echo "$table" >"$report"
((failures == 0)) || fail "$failures checks failed"
