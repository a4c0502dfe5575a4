#!/usr/bin/env bash
# Under Wine with the recording clock: a service in 2099 is asked about first, in a box titled
# 校时确认; Escape (取消) records nothing and shows nothing more, Return (校准) records the
# UTC instant and confirms.
#   e2e_far.sh PROGRAM WINE_RUN TIME_SERVICE BASE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_xvfb
start_service 2099-06-01 12:00:00
start_program
find_window

click_window 292 48
find_box "$Question"
box_keys Escape
wait_for 10 no_box "$Question" || fail "the question did not close on Escape"
sleep 1
no_box 澜岫提示 || fail "取消 was followed by the confirmation"
no_box "$Caption" || fail "取消 was followed by a box"
[[ ! -s $clock_record ]] || fail "取消 recorded $(cat "$clock_record")"

click_window 292 48
find_box "$Question"
box_keys Return
wait_for 10 no_box "$Question" || fail "the question did not close on Return"
find_box 澜岫提示
close_box 澜岫提示
[[ $(wc -l <"$clock_record") -eq 1 ]] || fail "expected one instant: $(cat "$clock_record")"
read -r day time <"$clock_record"
# 12:00 Beijing time is 04:00 UTC.
[[ $day == 2099-06-01 && $time =~ ^04:00:[0-9]{2}\.[0-9]{6}$ ]] ||
  fail "recorded $day $time, not 2099-06-01 04:00 UTC"
echo "measured: recorded $day $time"
echo "PASS: the far correction was asked first; 取消 recorded nothing, 校准 recorded it"
