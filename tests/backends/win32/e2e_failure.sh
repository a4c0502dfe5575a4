#!/usr/bin/env bash
# Calibrating under Wine with the time service stopped: the failure box, and nothing written.
#   e2e_failure.sh PROGRAM WINE_RUN TIME_SERVICE BASE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_xvfb
start_program
find_window

# Clicks while the start-up requests are out are ignored; with nothing listening they end
# soon, and a click after them gives the box, which carries the application's title.
clicked_to_box() { click_window 292 48 && wait_for 3 find_box_once "$Caption"; }
wait_for 60 clicked_to_box || fail "no box titled $Caption"
close_box "$Caption"
[[ ! -e $clock_record ]] || fail "an instant was written: $(cat "$clock_record")"
window_viewable || fail "the window went away"
echo "PASS"
