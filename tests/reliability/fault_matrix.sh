#!/usr/bin/env bash
# The real program against a time service with one fault at a time: start-up
# must show the failure note, a calibrate click the failure box, the mock clock
# service must see no SetTime, the window must answer every window-manager ping
# within 100 ms while the start-up requests and the click's are out (within 50 ms
# while it reads a compressed bomb), and it must answer the next event.
# Usage: fault_matrix.sh PROGRAM TIME_SERVICE_BASE [--report FILE] [ROW...]
Program=$1
Base=$2
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
# In a network namespace of its own the service's fixed port is ours alone; without one the
# test's lock has to do.
enter_own_network "no network namespace here; the time service port is shared" "$@"
make_work rel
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
# failure box and no SetTime; confirm: the confirmation and one SetTime; slow: a box of the
# application's title that says the answers came too slowly to do better than the computer's
# clock, and no SetTime). Late answers are written all the same: the computer's clock, hours
# from the served 12:34:56, lies outside the span they leave.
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
  "late running confirm"
  "time_alone running failure"
  "html_200 note failure"
  "gzip_bomb note failure"
  "deflate_bomb note failure"
)

setup_session
start_xvfb
start_mock_clock

# settle_watch FILE [STARTUP]: writes the time (ms) the start-up requests were over to FILE:
# every request the fault server took is answered or given up, and none came for 1.5 s since;
# or, given STARTUP, that many requests are over, one after the other: the probes that follow,
# one at a time, go on at their own pace.
settle_watch() {
  local last='' since taken ended startup=${2:-}
  since=$(now_ms)
  while :; do
    taken=$(requests_taken) ended=$(answers_ended)
    if [[ -n $startup ]] && ((ended >= startup)); then
      now_ms >"$1.tmp" && mv "$1.tmp" "$1"
      return
    fi
    if [[ "$taken $ended" != "$last" ]]; then
      last="$taken $ended" since=$(now_ms)
    elif ((taken == ended && $(now_ms) - since >= 1500)); then
      echo "$since" >"$1.tmp" && mv "$1.tmp" "$1"
      return
    fi
    sleep 0.1
  done
}

# pings_column LOG VAR: sets VAR to "N, slowest MS" for the table; a ping unanswered within
# 100 ms fails the row, and for a bomb one answered after more than 50 ms: its answer is
# decoded away from the window's thread.
pings_column() {
  local pings slowest unanswered
  read -r pings slowest unanswered <<<"$(ping_summary "$1")"
  ((unanswered == 0)) || row_failed "in $unanswered seconds a ping went unanswered for 100 ms"
  if [[ $fault == *_bomb ]] && ((slowest > 50)); then
    row_failed "a ping took $slowest ms while a bomb was read"
  fi
  printf -v "$2" '%s, %s' "$pings" "$slowest"
}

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
  : >"$work/requests"
  [[ $fault == refused ]] || start_fault_server "$fault"
  local calls_before t0 t1 startup_ms settled_ms calibrate_ms answer_ms shown calls
  local startup_pings click_pings
  calls_before=$(set_time_seen)

  t0=$(now_ms)
  start_program
  wait_for 60 find_window_once || fail "[$fault] the window did not show"
  t1=$(now_ms)
  startup_ms=$((t1 - t0))
  xdotool windowmove --sync "$window" 0 0 2>/dev/null || true

  # While the start-up requests are out the window is pinged; they are over once every
  # request taken has been answered or given up and no new one came for 1.5 s (or, for late
  # answers, once their four are).
  rm -f "$work/settled"
  # Late answers: the probes of the clock they start, one after the other, never leave 1.5 s
  # quiet; start-up is its four requests (date and time, the date, the time).
  local startup=''
  [[ $fault == late ]] && startup=4
  (settle_watch "$work/settled" $startup) &
  started+=("$!")
  ping_until "$work/settled" "$work/startup-pings"
  settled_ms=$(($(cat "$work/settled") - t0))
  pings_column "$work/startup-pings" startup_pings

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
    if [[ $fault == refused ]]; then
      [[ $ticking == no ]] || row_failed "start-up shows a running clock, not the failure note"
      cp "$work/$fault-line-a.png" "$work/note.png"
    elif ! same_image "$work/$fault-line-a.png" "$work/note.png" && ! wait_for 30 line_is_note; then
      # A retry may have been out when the picture was taken; it ends on the note again.
      row_failed "the display line is not the failure note"
    elif [[ $ticking == yes ]] && ! wait_for 30 line_is_note; then
      # Start-up tries again by itself, saying so meanwhile; a running clock
      # never shows the note again.
      row_failed "start-up shows a running clock, not the failure note"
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
  [[ $calibrate_expect == confirm ]] && title=$Confirmation
  box=''
  rm -f "$work/box-shown"
  (ping_until "$work/box-shown" "$work/click-pings") &
  local pinger=$!
  started+=("$pinger")
  if wait_for 30 find_box_once "$title"; then
    calibrate_ms=$(($(now_ms) - t0))
    touch "$work/box-shown"
    wait "$pinger" || true
    import -window "$box" "$work/$fault-box.png" 2>/dev/null
    if [[ $calibrate_expect == failure ]]; then
      if [[ $fault == refused ]]; then
        cp "$work/$fault-box.png" "$work/failure-box.png"
      elif ! same_image "$work/$fault-box.png" "$work/failure-box.png"; then
        row_failed "the box is not the failure box"
      fi
    fi
    try_close_box "$title" || row_failed "the box did not close"
  else
    calibrate_ms=-
    touch "$work/box-shown"
    wait "$pinger" || true
    row_failed "no box after the calibrate click"
  fi
  pings_column "$work/click-pings" click_pings
  calls=$(($(set_time_seen) - calls_before))
  case $calibrate_expect in
  failure | slow) ((calls == 0)) || row_failed "the mock clock service saw $calls SetTime calls" ;;
  confirm) ((calls == 1)) || row_failed "the mock clock service saw $calls SetTime calls, not 1" ;;
  esac
  local fetches
  fetches=$(requests_taken)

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
  stop_fault_server
  results+=("| $fault | $startup_ms | $settled_ms | $startup_pings | $shown | $calibrate_ms | $click_pings | $calls | $fetches | $answer_ms | $verdict |")
  echo "$fault: window after ${startup_ms} ms, requests over after ${settled_ms} ms" \
    "(pings: $startup_pings), $shown; calibrate ${calibrate_ms} ms to the box (pings:" \
    "$click_pings), $calls SetTime, $fetches requests with the probes; answers a drag in ${answer_ms} ms: $verdict"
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
  echo "| fault | start-up to window (ms) | start-up requests over (ms) | pings meanwhile, slowest (ms) | display line | click to box (ms) | pings meanwhile, slowest (ms) | SetTime calls | requests during the click, probes included | drag answered (ms) | result |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${results[@]}"
)
echo "$table"
[[ -z $report ]] || echo "$table" >"$report"
((failures == 0)) || fail "$failures checks failed"
