# The second's edge in the end-to-end library: a time service whose second turns at a known
# fraction of this machine's second and answers after chosen delays, the observer that stamps
# the display line's changes and a clock's writes on this machine's clock, and how far each lies
# from the service's edge. Sourced, not run.
# shellcheck shell=bash
# shellcheck source=tests/lib/core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# The edge service's clock is this machine's plus EdgeOffset whole seconds less EdgeFraction:
# its second turns at this machine's .337, and it is two hours behind, so nothing can pass by
# reading the machine's own clock (a correction of two hours is written without a question).
readonly EdgeFraction=0.337 EdgeOffset=-7322
# The simulated hour's step in seconds, well below the 5 s late that the program takes for a
# suspend, and how soon its loop is woken after one (XIAOSHI_CLOCK_SHIFT_WAKE_MS), as a stalled
# loop would be.
# shellcheck disable=SC2034 # for the scripts' own use
readonly SimulatedStep=2 SimulatedWakeMs=10
# The display line's box in the main window: X,Y,W,H in pixels.
readonly LineBox=32,32,201,41

# delay_case CASE: the service's delays for CASE, the milliseconds from taking a request to its
# answer: "0", "20" or "100" (half before the service reads its clock, half after: symmetric),
# or "R/A" (R before, A after: "10/50"). Sets $request_delay and $answer_delay (seconds) and
# $asymmetry_ms, half their difference: what a request's flight leaves unknown even when it
# is timed to the microsecond, as the middle of the flight is taken for the reading.
delay_case() {
  local r a
  if [[ $1 =~ ^([0-9]+)/([0-9]+)$ ]]; then
    r=${BASH_REMATCH[1]} a=${BASH_REMATCH[2]}
  elif [[ $1 =~ ^[0-9]+$ ]]; then
    r=$(($1 / 2)) a=$(($1 - $1 / 2))
  else
    fail "not a delay case: $1 (0, 20, 100 or R/A in milliseconds)"
  fi
  request_delay=$(awk -v m="$r" 'BEGIN { printf "%.3f", m / 1000 }')
  answer_delay=$(awk -v m="$a" 'BEGIN { printf "%.3f", m / 1000 }')
  # shellcheck disable=SC2034 # for the scripts' own checks
  asymmetry_ms=$(((a > r ? a - r : r - a) / 2))
}

# start_edge_service [OPTIONS...]: the test service in offset mode on $port, its second turning
# at this machine's .337, its answers held as delay_case set (none unless it was called), with
# any further options; each answer it sends is logged to $work/answers as "path instant", the
# service's clock when it read it. Its id is $edge_service_pid.
start_edge_service() {
  rm -f "$work/edge-service.port"
  : >"$work/answers"
  /usr/bin/python3 "${test_service_py:?}" --mode offset --port "${port:?}" --offset "$EdgeOffset" \
    --edge "$EdgeFraction" --request-delay "${request_delay:-0}" --answer-delay "${answer_delay:-0}" \
    --log "$work/answers" --ready "$work/edge-service.port" "$@" 2>"$work/edge-service.err" &
  edge_service_pid=$!
  started+=("$edge_service_pid")
  wait_for 20 test -s "$work/edge-service.port" ||
    fail "the edge service did not start: $(cat "$work/edge-service.err")"
}

stop_edge_service() {
  kill "$edge_service_pid" 2>/dev/null || true
  wait "$edge_service_pid" 2>/dev/null || true
}

# How many answers the edge service has logged; from line FROM on, when given (1 is the first).
answers_logged() { tail -n "+${1:-1}" "$work/answers" | grep -c . || true; }
# answers_since FROM COUNT: whether COUNT answers are logged from line FROM on.
answers_since() { (($(answers_logged "$1") >= $2)); }

# The edge service's clock less this machine's, in microseconds: what SetTime is given when the
# write is true.
edge_true_offset_us() { awk -v o="$EdgeOffset" -v e="$EdgeFraction" 'BEGIN { printf "%.0f", (o - e) * 1e6 }'; }

# Waits while the edge service's Beijing midnight is less than SECONDS away, so a start and its
# click do not straddle a change of the served day (which a calibration may rightly refuse).
clear_of_served_midnight() {
  local sod
  sod=$(awk -v t="$EPOCHREALTIME" -v o="$EdgeOffset" -v e="$EdgeFraction" \
    'BEGIN { s = t + o - e + 8 * 3600; printf "%d", s - 86400 * int(s / 86400) }')
  if ((sod > 86400 - $1)); then sleep $((86400 - sod + 2)); fi
}

# The observer: bench/tools/pixel_watch, whose path is $XIAOSHI_PIXEL_WATCH.
pixel_watch() { "${XIAOSHI_PIXEL_WATCH:?the pixel watch is not known}" "$@"; }

# start_watch NAME ARGUMENTS...: the observer in the background with ARGUMENTS, its lines to
# $work/NAME.watch; returns once it is watching, its id in $watch_pid. Its first line is its own
# resolution.
start_watch() {
  local name=$1
  shift
  pixel_watch "$@" >"$work/$name.watch" 2>"$work/$name-watch.log" &
  watch_pid=$!
  started+=("$watch_pid")
  wait_for 20 grep -q '^ready ' "$work/$name.watch" ||
    fail "the pixel watch did not start: $(cat "$work/$name-watch.log")"
}

# The observer's own resolution from its output FILE: "median M us, worst W us".
watch_resolution() {
  awk '/^resolution/ { for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "median %d us, worst %d us over %d trials\n", v["median_us"], v["worst_us"], v["trials"] }' "$1"
}

# watch_line SECONDS [WINDOW]: stamps the changes of the display line's box of the main window
# (or WINDOW) for SECONDS, one "line T" a change in $work/line.watch.
watch_line() {
  start_watch line -w "${2:-${window:?}}" -r "$LineBox" -s "$1"
  wait "$watch_pid" || fail "the pixel watch failed: $(cat "$work/line-watch.log")"
}

# turn_errors FILE: each change of the line the observer stamped in FILE, as the milliseconds
# from the nearest turn of the edge service's second (negative: before it), one a line. Two
# changes less than half a second apart are one turn drawn twice: the first counts.
turn_errors() {
  awk -v e="$EdgeFraction" '$1 == "line" {
      if (n && $2 - last < 0.5) next
      last = $2; n++; x = $2 - e; printf "%.1f\n", (x - int(x + 0.5)) * 1000 }' "$1"
}

# error_summary: "N values, from MIN to MAX ms, worst |W| ms" over the numbers on standard input.
error_summary() {
  awk '{ if (NR == 1 || $1 < lo) lo = $1; if (NR == 1 || $1 > hi) hi = $1; a = $1 < 0 ? -$1 : $1
      if (a > w) w = a } END { printf "%d values, from %+.1f to %+.1f ms, worst %.1f ms\n", NR, lo, hi, w }'
}

# within_ms LIMIT: whether every number on standard input lies within +-LIMIT.
within_ms() { awk -v l="$1" '{ a = $1 < 0 ? -$1 : $1; if (a > l) bad = 1 } END { exit bad }'; }

# The edge service's clock now, in seconds: this machine's, the offset, and the simulated time
# the clock-shift shim has let pass (tests/lib/clock_shift.sh; none unless started), undrifted.
served_now() {
  awk -v t="$EPOCHREALTIME" -v o="$EdgeOffset" -v e="$EdgeFraction" -v b="${boot_ns:-0}" \
    'BEGIN { printf "%.6f", t + o - e + b / 1e9 }'
}

# pass_served_until END [STEP]: lets the edge service's clock reach END: in real time when no
# STEP is given, otherwise STEP simulated seconds (at most 4, below the program's 5 s that mean a
# suspend) pass at once every 50 ms, save in each second's real-time window around the service's
# turn (this machine's .187 to .437), where a probe goes out and is answered as in any second,
# and for 1.5 s after each answer, so a round's probes follow one another as they would; real time
# does the last seconds. To the program, its loop woken soon after each step (the shim's
# XIAOSHI_CLOCK_SHIFT_WAKE_MS), a step is a tick up to STEP late.
pass_served_until() {
  local end_us base_us now_us fraction left answered=-1 held_until=0
  if [[ -n ${2:-} ]]; then
    end_us=$(awk -v e="$1" 'BEGIN { printf "%.0f", e * 1e6 }')
    base_us=$(awk -v o="$EdgeOffset" -v e="$EdgeFraction" 'BEGIN { printf "%.0f", (o - e) * 1e6 }')
    while now_us=${EPOCHREALTIME/./} &&
      ((end_us - now_us - base_us - boot_ns / 1000 > ($2 + 1) * 1000000)); do
      if ((answered != $(answers_logged))); then
        answered=$(answers_logged)
        held_until=$((now_us + 1500000))
      fi
      fraction=$(((now_us + base_us) % 1000000))
      # The service's second turns at 0 here: the window is 150 ms before it to 100 ms after.
      if ((now_us >= held_until && fraction >= 100000 && fraction < 850000)); then run_for "$2"; fi
      sleep 0.05
    done
  fi
  left=$(awk -v e="$1" -v n="$(served_now)" 'BEGIN { printf "%.3f", (e > n ? e - n : 0) }')
  sleep "$left"
}

# answers_between FROM TO: how many answers the edge service read its clock for in [FROM, TO).
answers_between() { awk -v f="$1" -v t="$2" '$2 >= f && $2 < t { n++ } END { print n + 0 }' "$work/answers"; }
