#!/usr/bin/env bash
# Calibrating under Wine with the test build, whose clock writes the instant to a file: a fresh
# fetch that contradicts the display clock corrects it first, so date and time come from the
# fetch, and a confirmation shows. The record is the UTC instant of the Beijing time served.
# The days are Beijing's yesterday and today, so the correction is never a large one.
#   e2e_calibrate.sh PROGRAM WINE_RUN TIME_SERVICE BASE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

yesterday=$(TZ=Asia/Shanghai date -d yesterday +%F)
today=$(TZ=Asia/Shanghai date +%F)
start_xvfb
start_service "$yesterday" 09:05:07
started_ms=$(now_ms)
start_program
find_window

# The service steps to another day and time; the display clock follows it at the click.
stop_service
start_service "$today" 09:05:30

for click in 1 2; do
  click_window 292 48
  find_box 澜岫提示
  close_box 澜岫提示
  lines=$(wc -l <"$clock_record" 2>/dev/null || echo 0)
  [[ $lines -eq $click ]] || fail "click $click: $lines instants written"
done
elapsed=$((($(now_ms) - started_ms) / 1000 + 1))

while read -r day time; do
  # 09:05 Beijing time is 01:05 UTC of the same day.
  [[ $day == "$today" ]] || fail "the date written is $day, not the fetched one"
  [[ $time =~ ^01:05:([0-9]{2})\.[0-9]{6}$ ]] || fail "the time written is $time, not the fetched one in UTC"
  second=$((10#${BASH_REMATCH[1]}))
  ((second >= 30 && second <= 30 + elapsed)) || fail "the time written is $time, $elapsed s after 01:05:30"
done <"$clock_record"
echo "PASS"
