#!/usr/bin/env bash
# Calibration accuracy, in milliseconds: how far the instant a calibration writes lies from the
# time service's clock, 1 s and 15 s after a fresh start and after 1 h, 24 h and 7 days of
# simulated running with late ticks and suspends; the service's second turns at a fraction of
# this machine's second, its answers may take a while, its clock may drift.
#
#   bench/calibration/accuracy.sh [--build DIR] [--runs N] [--offset SECONDS] [--edge FRACTION] [--cases "1s 15s@20ms 24h+50ppm"] [--out FILE]
#
# A case is SCENARIO[+-Nppm][@DELAY]. SCENARIO is 1s, 15s, 1h, 24h or 7d; +-Nppm runs the
# service's clock that much fast or slow against the boot clock over the simulated time; DELAY
# is how long the service takes to answer: "20ms" (half before it reads its clock, half after)
# or "10/50ms" (10 ms before, 50 ms after).
#
# The real program runs under Xvfb against tests/lib/test_time_service.py, whose clock is this
# machine's plus OFFSET (default -7322 s) less EDGE (default 0.337 s: its second turns at this
# machine's .337), and a mock timedated on a private system bus that records the SetTime call;
# the machine's clock is never reached. Hours pass in seconds through a preloaded shim that
# moves the program's CLOCK_BOOTTIME and CLOCK_MONOTONIC (and the service's clock with them); a
# suspend moves CLOCK_BOOTTIME alone, as the kernel does; late ticks are real: the program is
# stopped with SIGSTOP for a few seconds. The service starts each case that much behind, so at
# the click every case's correction is OFFSET less EDGE (plus the drift), well under the 15 h
# beyond which the program asks first. Each run is a fresh start; the error is the offset the
# SetTime gave less the service's true offset at that moment; a run that writes nothing fails.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$top/build/release
runs=5
cases='1s 15s 15s@20ms 15s@100ms 15s@10/50ms 1h 24h 24h+50ppm 24h-50ppm 7d+50ppm 7d-50ppm'
offset=-7322
edge=0.337
out=''

usage() {
  sed -n '7s/^#   /usage: /p' "$0" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case $1 in
  --build) build=$2; shift 2 ;;
  --runs) runs=$2; shift 2 ;;
  --offset) offset=$2; shift 2 ;;
  --edge) edge=$2; shift 2 ;;
  --cases) cases=$2; shift 2 ;;
  --out) out=$2; shift 2 ;;
  *) usage ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ && $offset =~ ^-?[0-9]+(\.[0-9]+)?$ && $edge =~ ^(0|0?\.[0-9]+)$ ]] || usage
for scenario in $cases; do
  [[ $scenario =~ ^(1s|15s|1h|24h|7d)([+-][0-9]+ppm)?(@[0-9]+(/[0-9]+)?ms)?$ ]] || usage
done
build=$(cd "$build" && pwd)
program=$build/app/xiaoshi
shim=$build/bench/calibration/libxiaoshi_clock_shift.so
firstpaint=$build/bench/tools/xiaoshi_firstpaint
for f in "$program" "$shim" "$firstpaint"; do
  [[ -e $f ]] || { echo "accuracy.sh: not built: $f" >&2; exit 1; }
done

port=8053
settings=$build/generated/xiaoshi/settings.h
if [[ -f $settings ]]; then
  base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$settings" | head -n1 || true)
  [[ -n $base ]] && port=${base##*:}
fi

# shellcheck source=bench_session.sh
source "$here/bench_session.sh" accuracy --build "$build" --runs "$runs" --offset "$offset" \
  --edge "$edge" --cases "$cases" ${out:+--out "$out"}

setup_session
export TZ=Asia/Shanghai

# The private system bus and the mock clock service on it.
start_mock_clock
start_clock_shift

# The simulated seconds a scenario lets pass before its click: running, and the suspend.
simulated_seconds() {
  case $1 in
  1s | 15s) echo 0 ;;
  1h) echo $((3600 + 600)) ;;
  24h) echo $((24 * 3600 + 1800)) ;;
  7d) echo $((168 * 3600 + 1800)) ;;
  esac
}

# start_case_service SECONDS DELAY: the service for a case, SECONDS behind so that at the click
# it is OFFSET less EDGE from this machine's clock, answering after DELAY ("20ms", "10/50ms" or
# nothing). Each answer is logged to $work/service.log as "path instant".
service_pid=''
start_case_service() {
  local delay=${2%ms}
  # Sets $request_delay, $answer_delay and $asymmetry_ms (tests/lib/edge.sh).
  delay_case "${delay:-0}"
  if [[ -n $service_pid ]]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  : >"$work/service.log"
  rm -f "$work/service.port"
  python3 "$test_service_py" --mode offset --port "$port" \
    --offset "$(awk -v o="$offset" -v s="$1" 'BEGIN { printf "%.6f", o - s }')" --edge "$edge" \
    --request-delay "$request_delay" --answer-delay "$answer_delay" \
    --shift-file "$shift_file" --rate-file "$rate_file" --ready "$work/service.port" \
    --log "$work/service.log" 2>"$work/service.err" &
  service_pid=$!
  started+=("$service_pid")
  wait_for 20 test -s "$work/service.port" || fail "the time service did not start on port $port"
}

start_xvfb -br
start_session_bus
# A window manager, so the message box can be given the keyboard and closed with Return.
start_openbox

# The box the click brings: the confirmation, or the question a correction over 15 h asks
# first. Titles match whole, among the program's windows other than the main one; sets
# $box_title.
click_answered() {
  local title
  for title in "$Confirmation" "$Question"; do
    if find_box_once "$title"; then
      box_title=$title
      return 0
    fi
  done
  return 1
}

# one_run CASE: start, let the case's time pass, click calibrate; prints the error in ms.
one_run() {
  local name=$1 scenario=${1%%[+@-]*} ppm=0 line wx wy calls usec mark seconds
  [[ $name =~ ([+-][0-9]+)ppm ]] && ppm=${BASH_REMATCH[1]}
  seconds=$(simulated_seconds "$scenario")
  reset_shift
  set_rate "$ppm"
  : >"$work/service.log"
  # The pointer away from the button, so the click's --sync sees it move; and a start at a
  # random moment of the service's second.
  xdotool mousemove 5 5
  sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
  line=$("$firstpaint" -t 30 -l "$work/program.log" -- env \
    LD_PRELOAD="$(shift_preload "$program" "$shim")" XIAOSHI_CLOCK_SHIFT_FILE="$shift_file" \
    "$program") || fail "the program did not show its window"
  program_pid=$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$line")
  window=$(sed -n 's/.*window=\(0x[0-9a-f]*\).*/\1/p' <<<"$line")
  started+=("$program_pid")
  sleep 1
  case $scenario in
  1s) ;;
  15s) sleep 14 ;;
  1h)
    # A minute at a time: every tick comes a minute late and catches up.
    for ((i = 1; i <= 60; i++)); do
      run_for 60
      sleep 0.03
      if ((i == 30)); then
        # Late ticks for real: the program does not run for 2.5 s.
        kill -STOP "$program_pid"; sleep 2.5; kill -CONT "$program_pid"
        # A suspend of ten minutes.
        suspend_for 600
      fi
    done
    sleep 1.5
    ;;
  24h | 7d)
    local hours=24
    [[ $scenario == 7d ]] && hours=168
    for ((i = 1; i <= hours; i++)); do
      run_for 3600
      sleep 0.05
    done
    kill -STOP "$program_pid"; sleep 2.5; kill -CONT "$program_pid"
    sleep 1.2
    # Half an hour of suspend, and the click comes at once after waking.
    suspend_for 1800
    sleep 0.05
    ;;
  esac
  # A user clicks at any moment of the second: a random part of one more, except
  # right after waking, where the click comes at once.
  [[ $scenario == 24h || $scenario == 7d ]] || sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
  mark=$(clock_calls_mark)
  # One xdotool call for the move and the click, so the click comes at once.
  read -r wx wy <<<"$(window_position)"
  xdotool mousemove --sync $((wx + 292)) $((wy + 48)) click 1
  wait_for 20 click_answered || fail "no box after the click ($name)"
  [[ $box_title == "$Confirmation" ]] ||
    fail "the click asked first ($box_title: a correction over 15 h), and wrote nothing ($name)"
  # Each run ends the program, so the box is left open.
  mapfile -t calls < <(set_time_calls "$mark")
  ((${#calls[@]} == 1)) || fail "the click made ${#calls[@]} SetTime calls, not one ($name)"
  read -r _ usec _ <<<"${calls[0]}"
  kill "$program_pid"
  wait_for 10 ended "$program_pid" || kill -KILL "$program_pid" 2>/dev/null || true
  # The service's true offset at the click: OFFSET less EDGE less the case's start behind, and
  # the simulated time passed, run fast or slow by the drift.
  awk -v u="$usec" -v o="$offset" -v e="$edge" -v s="$seconds" -v b="$boot_ns" -v p="$ppm" \
    -v c="$name" -v answers="$work/service.log" 'BEGIN {
      error = u / 1000 - (o - e - s + b / 1e9 * (1 + p / 1e6)) * 1000
      # How far into its second the service was when it read its clock for the time answer
      # that seeded the clock at start-up, and the requests it took in the run.
      while ((getline line < answers) > 0) {
        split(line, f, " "); n++
        if (f[1] == "/time/time.asp" && ++times == 2) seed = f[2] - int(f[2])
      }
      printf "accuracy.sh: %s: seeded %.3f s into a second, wrote %+.1f ms, %d requests\n",
        c, seed, error, n > "/dev/stderr"
      printf "%+.1f\n", error }'
}

report "# xiaoshi calibration accuracy, $(date -u '+%Y-%m-%d %H:%M UTC')"
report "program: $program"
report "service clock: this machine's $offset s less $edge s (its second turns at this machine's .${edge#*.}); runs per case: $runs"
report "error = the offset SetTime was given - the service's true offset, in ms; target within 10 ms + half the answers' asymmetry"
report ""
for scenario in $cases; do
  delay=''
  [[ $scenario == *@* ]] && delay=${scenario#*@}
  start_case_service "$(simulated_seconds "${scenario%%[+@-]*}")" "$delay"
  errors=()
  for ((r = 1; r <= runs; r++)); do
    errors+=("$(one_run "$scenario")")
    echo "accuracy.sh: $scenario run $r: ${errors[-1]} ms" >&2
  done
  limit=$((10 + asymmetry_ms))
  summary=$(printf '%s\n' "${errors[@]}" | awk -v l="$limit" '{ a = $1 < 0 ? -$1 : $1
    if (a > worst) worst = a; if (a <= l) ok++ }
    END { printf "worst |error| %.1f ms, within %d ms: %d of %d", worst, l, ok, NR }')
  base=${scenario%%[+@-]*}
  case $base in
  1s) label="after 1 s" ;;
  15s) label="after 15 s" ;;
  1h) label="after 1 h (minute-late ticks, 2.5 s stopped, 10 min suspend)" ;;
  24h) label="after 24 h (hour-late ticks, 2.5 s stopped, click at once after a 30 min suspend)" ;;
  7d) label="after 7 days (hour-late ticks, 2.5 s stopped, click at once after a 30 min suspend)" ;;
  esac
  rest=${scenario#"$base"}
  [[ $rest == [+-]*ppm* ]] && label="$label, service clock ${rest%%@*} against the boot clock"
  [[ -n $delay ]] && label="$label, answers after $delay"
  report "$label: ${errors[*]} ms; $summary"
done
