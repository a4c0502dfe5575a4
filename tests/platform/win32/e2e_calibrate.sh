#!/usr/bin/env bash
# Calibrating under Wine with the test build, whose clock writes the instant to a file: a fresh
# fetch that contradicts the display clock corrects it first, so date and time come from the
# fetch, and a confirmation shows.
#   e2e_calibrate.sh PROGRAM WINE_RUN TIME_SERVICE BASE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4
source "$(dirname "$0")/e2e_wine_lib.sh"

start_xvfb
start_service 2026-12-18 09:05:07
started_ms=$(now_ms)
start_program
find_window

# The service steps to another day and time; the display clock follows it at the click.
stop_service
start_service 2026-12-19 09:05:30

for click in 1 2; do
  click_window 292 48
  find_box 澜岫提示
  close_box 澜岫提示
  lines=$(wc -l <"$clock_record" 2>/dev/null || echo 0)
  [[ $lines -eq $click ]] || fail "click $click: $lines instants written"
done
elapsed=$((($(now_ms) - started_ms) / 1000 + 1))

while read -r day time; do
  [[ $day == 2026-12-19 ]] || fail "the date written is $day, not the fetched one"
  [[ $time =~ ^09:05:([0-9]{2})$ ]] || fail "the time written is $time, not the fetched one"
  second=$((10#${BASH_REMATCH[1]}))
  ((second >= 30 && second <= 30 + elapsed)) || fail "the time written is $time, $elapsed s after 09:05:30"
done <"$clock_record"
echo "PASS"
