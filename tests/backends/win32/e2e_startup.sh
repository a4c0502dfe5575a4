#!/usr/bin/env bash
# The Windows program under Wine at start-up: the four requests (then only the probes), a 325 x 73
# frameless window with a taskbar button and the clock icon, and a picture that matches the Linux
# reference.
#   e2e_startup.sh PROGRAM WINE_RUN TIME_SERVICE BASE SHOT_COMPARE REFERENCE OUT.png
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 ShotCompare=$5 Reference=$6 Out=$7
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_xvfb
# The reference picture shows this date.
start_service 2026-12-18 09:05:07
start_program
find_window

expected=$'GET /time/date.asp 200\nGET /time/time.asp 200\nGET /time/date.asp 200\nGET /time/time.asp 200'
four_requests() { [[ $(service_requests | head -n 4) == "$expected" ]]; }
# What follows the four are the probes for the second's edge: the time request alone.
only_probes_after() { ! service_requests | tail -n +5 | grep -qvx 'GET /time/time.asp 200'; }
wait_for 10 four_requests || fail "requests at start-up:"$'\n'"$(service_requests)"
holds_for 1500 only_probes_after || fail "more than the time request after the four:"$'\n'"$(service_requests)"

check_window_size_and_title
# No frame of its own: the whole window is the client area.
info=$(xwininfo -id "$window")
grep -q 'Border width: 0$' <<<"$info" || fail "border: $(grep Border <<<"$info")"
check_taskbar_and_icon

read -r x y <<<"$(window_position)"
# Let the first paint land before the picture is taken.
sleep 1
mkdir -p "$(dirname "$Out")"
"$WineRun" "$ShotCompare" "$x" "$y" 325 73 "$(windows_path "$Out")" \
  "$(windows_path "$Reference")" >"$work/compare.log" 2>&1 ||
  fail "the window differs from $Reference (see $Out):"$'\n'"$(cat "$work/compare.log")"
cat "$work/compare.log"
echo "PASS"
