#!/usr/bin/env bash
# The load on the time service: how many requests the program makes in the first minute after
# start-up and in the hour after it, ten minutes at a time, and what a click at the hour's end
# writes and asks.
#
#   bench/calibration/requests.sh [--build DIR] [--hour simulated|real] [--step SECONDS] [--out FILE]
#
# The real program runs under Xvfb against tests/lib/test_time_service.py, whose second turns
# at this machine's .337 (tests/lib/edge.sh), with a mock timedated on a private system bus.
# The first minute runs in real time. The hour after it is simulated by default, as in
# clock_e2e_edge_requests: the clock-shift shim (bench/calibration/clock_shift.cpp) moves the
# program's boot and monotonic clocks and the service's clock on by STEP seconds (2 unless told;
# below 5, which the program takes for a suspend) every 50 ms, but in a window around each of
# the service's turns and while a round's probes go on (tests/lib/edge.sh, pass_served_until),
# and wakes the program's loop within 10 ms of a step, so its ticks come up to STEP late;
# --hour real waits the hour. The requests are counted from the service's log, on its own clock
# (the simulated one).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$top/build/release
hour=simulated
step=
out=''

usage() {
  sed -n '6s/^#   /usage: /p' "$0" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case $1 in
  --build) build=$2; shift 2 ;;
  --hour) hour=$2; shift 2 ;;
  --step) step=$2; shift 2 ;;
  --out) out=$2; shift 2 ;;
  *) usage ;;
  esac
done
[[ $hour =~ ^(simulated|real)$ && $step =~ ^([1-9][0-9]*)?$ ]] || usage
build=$(cd "$build" && pwd)
program=$build/app/xiaoshi
shim=$build/bench/calibration/libxiaoshi_clock_shift.so
for f in "$program" "$shim"; do
  [[ -e $f ]] || { echo "requests.sh: not built: $f" >&2; exit 1; }
done

port=8053
settings=$build/generated/xiaoshi/settings.h
if [[ -f $settings ]]; then
  base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$settings" | head -n1 || true)
  [[ -n $base ]] && port=${base##*:}
fi

# shellcheck source=bench_session.sh
source "$here/bench_session.sh" requests --build "$build" --hour "$hour" ${step:+--step "$step"} ${out:+--out "$out"}
step=${step:-$SimulatedStep}

setup_session
export TZ=UTC
start_mock_clock
start_clock_shift
# The service's midnight may pass in the hour: the display moves its date on, and the click at
# the end is one second of the day's 86,400.
start_edge_service --shift-file "$shift_file" --rate-file "$rate_file"
start_xvfb
start_openbox

Program=$program
LD_PRELOAD=$(shift_preload "$program" "$shim") XIAOSHI_CLOCK_SHIFT_FILE=$shift_file \
  XIAOSHI_CLOCK_SHIFT_WAKE_MS=$SimulatedWakeMs start_program
find_window
wait_for 60 answers_since 1 4 || fail "the start-up requests were not answered"
first=$(awk 'NR == 1 { print $2 }' "$work/answers")
at() { awk -v f="$first" -v s="$1" 'BEGIN { printf "%.6f", f + s }'; }

report "# xiaoshi requests to the time service, $(date -u '+%Y-%m-%d %H:%M UTC')"
report "program: $program"
mode="in real time"
[[ $hour == real ]] || mode="simulated, $step s passing every 50 ms but at the service's turns and in rounds"
report "the first minute in real time; the hour after it $mode"
pass_served_until "$(at 60)"
report "first minute after start-up: $(answers_between 0 "$(at 60)") requests"
parts=()
for ((m = 10; m <= 60; m += 10)); do
  if [[ $hour == simulated ]]; then pass_served_until "$(at $((60 + m * 60)))" "$step"
  else pass_served_until "$(at $((60 + m * 60)))"; fi
  parts+=("$(answers_between "$(at $((60 + (m - 10) * 60)))" "$(at $((60 + m * 60)))")")
done
sleep 0.2
report "the hour after it: $(answers_between "$(at 60)" "$(at 3660)") requests; by ten minutes: ${parts[*]}"

# A click at the hour's end: what it writes and what it asks.
mark=$(clock_calls_mark)
from=$(($(answers_logged) + 1))
click_window 292 48
wait_for 40 find_box_once "$Confirmation" || fail "no confirmation after the click"
mapfile -t calls < <(set_time_calls "$mark")
((${#calls[@]} == 1)) || fail "the click made ${#calls[@]} SetTime calls, not one"
read -r _ usec _ <<<"${calls[0]}"
error=$(awk -v u="$usec" -v t="$(edge_true_offset_us)" -v b="$boot_ns" \
  'BEGIN { printf "%+.1f", (u - t - b / 1000) / 1000 }')
report "a click at the hour's end: $(answers_logged "$from") requests, wrote $error ms off the service's clock"
