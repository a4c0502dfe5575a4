#!/usr/bin/env bash
# Under Wine, with the test build whose clock records what SetSystemTime would be given: the
# development service on the true clock (Beijing time, started in New York's zone), the program
# under Asia/Shanghai, UTC and America/New_York; each records the true UTC instant.
#   e2e_zones.sh PROGRAM WINE_RUN TIME_SERVICE BASE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_xvfb
TZ=America/New_York start_service

results=()
for zone in Asia/Shanghai UTC America/New_York; do
  # Clear of Beijing midnight, so the date and the time belong together.
  s=$(TZ=Asia/Shanghai date +%H:%M:%S | awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }')
  if ((s > 86340)); then sleep $((86400 - s + 2)); fi
  : >"$work/service/access.log"
  rm -f "$clock_record"
  TZ=$zone start_program
  find_window
  click_window 292 48
  find_box 澜岫提示
  boxed_ms=$(now_ms)
  close_box 澜岫提示
  [[ -s $clock_record ]] || fail "$zone: nothing was recorded"
  read -r day time <"$clock_record"
  [[ "$day $time" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}$ ]] ||
    fail "$zone: the record \"$day $time\" is no instant"
  written_ms=$(TZ=UTC date -d "$day $time" +%s%3N)
  # Written before the box showed, and at most a few seconds before.
  off=$((written_ms - boxed_ms))
  ((off >= -3000 && off <= 1000)) ||
    fail "$zone: recorded $day $time UTC, $off ms from the true time at the box"
  results+=("$zone $day ${time}Z ($off ms)")
  stop_program
done
echo "measured: ${results[*]}"
echo "PASS: the three zones recorded the true UTC instant"
