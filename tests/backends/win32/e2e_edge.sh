#!/usr/bin/env bash
# To the millisecond under Wine, with the recording clock: against a time service whose second
# turns at this machine's .337 and whose answers take 0, 20 or 100 ms (half before it reads its
# clock, half after) or R/A ms (R before, A after), the instant a calibration records and the
# display line's turns, each against the service's own turn.
#   e2e_edge.sh PROGRAM WINE_RUN TIME_SERVICE BASE CASE PIXEL_WATCH
#
# Each of XIAOSHI_EDGE_STARTS (2) fresh starts, at a random moment of a second: 15 s after it a
# click at a random moment of the second; the observer (bench/tools/pixel_watch, from the Linux
# build) stamps the record file's write on this machine's clock, and the error is the recorded
# instant (to the microsecond) less the service's clock at that stamp. Then for
# XIAOSHI_EDGE_WATCH (10) seconds it stamps each change of the line's pixels: the error is how
# far it lies from the service's turn. Every write and turn within 10 ms plus the asymmetry
# (half of A less R).
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 Case=$5
export XIAOSHI_PIXEL_WATCH=$6
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

readonly Starts=${XIAOSHI_EDGE_STARTS:-2} WatchSeconds=${XIAOSHI_EDGE_WATCH:-10} TargetMs=10
delay_case "$Case"
limit=$((TargetMs + asymmetry_ms))

start_xvfb
start_edge_service
: >"$clock_record"
: >"$work/turns"
: >"$work/writes"

random_fraction() { printf '0.%03d' $((RANDOM % 1000)); }
stamped() { grep -q '^file ' "$work/write.watch"; }

for ((n = 1; n <= Starts; n++)); do
  clear_of_served_midnight 90
  from=$(($(answers_logged) + 1))
  sleep "$(random_fraction)"
  started_ms=$(now_ms)
  start_program
  find_window
  wait_for 60 answers_since "$from" 4 || fail "start $n: the start-up requests were not answered"
  left=$((started_ms + 15000 - $(now_ms)))
  ((left <= 0)) || sleep "$(awk -v m="$left" 'BEGIN { printf "%.3f", m / 1000 }')"
  sleep "$(random_fraction)"

  records=$(grep -c . "$clock_record" || true)
  start_watch write -f "$clock_record" -n 0 -s 120
  click_window 292 48
  find_box "$Confirmation"
  close_box "$Confirmation"
  wait_for 10 stamped || fail "start $n: no write to the record was seen"
  kill "$watch_pid" 2>/dev/null || true
  (($(grep -c . "$clock_record") == records + 1)) || fail "start $n: expected one instant more: $(cat "$clock_record")"
  recorded=$(tail -n1 "$clock_record")
  recorded_us=$(date -u -d "$recorded" +%s%6N)
  stamp=$(awk '$1 == "file" { print $2; exit }' "$work/write.watch")
  error=$(awk -v r="$recorded_us" -v t="$stamp" -v o="$EdgeOffset" -v e="$EdgeFraction" \
    'BEGIN { printf "%.1f", r / 1000 - (t + o - e) * 1000 }')
  echo "$error" >>"$work/writes"
  echo "measured: start $n: recorded $recorded UTC, $error ms off the service's clock at the write"

  # The box's place repainted before the line is watched.
  sleep 0.5
  watch_line "$WatchSeconds"
  turns=$(turn_errors "$work/line.watch")
  # A second a turn; one less where the click's correction turned the line already and the
  # next tick drew the same second again.
  (($(grep -c . <<<"$turns") >= WatchSeconds - 1)) ||
    fail "start $n: the line changed $(grep -c . <<<"$turns") times in $WatchSeconds s"
  echo "$turns" >>"$work/turns"
  echo "measured: start $n: the shown second turned off the service's by $(error_summary <<<"$turns");" \
    "$(tr '\n' ' ' <<<"$turns")"
  echo "measured: observer resolution $(watch_resolution "$work/line.watch")"
  stop_program
done

echo "measured: answers after ${request_delay} s + ${answer_delay} s; target +-$limit ms"
echo "measured: writes: $(error_summary <"$work/writes")"
echo "measured: turns: $(error_summary <"$work/turns")"
failures=''
within_ms "$limit" <"$work/writes" || failures+="records $(tr '\n' ' ' <"$work/writes")ms off the service's clock; "
within_ms "$limit" <"$work/turns" || failures+="the shown second turned off the service's by $(error_summary <"$work/turns"); "
[[ -z $failures ]] || fail "beyond +-$limit ms (answers after $Case ms): ${failures%; }"
echo "PASS: with answers after $Case ms, every record and turn within +-$limit ms of the service's edge"
