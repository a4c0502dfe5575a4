#!/usr/bin/env bash
# A box during a drag ends the drag, under Wine. With the strip held, a second button goes
# down so far from the window that the grab point leaves its 16 bits: the overflow box comes
# up and takes both releases. After it the window no longer follows the pointer.
#   e2e_drag_box.sh PROGRAM WINE_RUN TIME_SERVICE BASE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4
# Wide enough for a press more than 2,184 px (32,767 twips) right of the strip.
xvfb_screen=3200x1024x24
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_xvfb
start_service 2026-12-18 09:05:07
start_program
find_window
# The Windows process itself, which Wine names on its windows.
app_pid=$(xprop -id "$window" _NET_WM_PID | awk '{ print $3 }')
[[ $app_pid =~ ^[0-9]+$ ]] || fail "no process id on the window"

drag_window_to 200 100
pointer_to_window 150 12
xdotool mousedown 1
wait_for 10 window_at 201 101 || fail "a held press on the strip started no drag: $(window_position)"

# The program is stopped while the pointer jumps and the right button goes down, so the
# window cannot catch up first: the press lands 2,700 px right of the window.
kill -STOP "$app_pid"
pointer_to 2900 600
xdotool mousedown 3
kill -CONT "$app_pid"
find_box "$Caption"

# Both releases come while the box is up.
xdotool mouseup 3
xdotool mouseup 1
sleep 0.3
read -r x0 y0 <<<"$(window_position)"
close_box "$Caption"

# No button is held now: wherever the pointer goes, the window stays.
for spot in "1500 500" "700 300" "2400 900"; do
  read -r px py <<<"$spot"
  pointer_to "$px" "$py"
  holds_for 500 window_at "$x0" "$y0" ||
    fail "after the box the window followed the pointer to $spot: $(window_position)"
done

# The next drag takes the window and lets it go as ever.
drag_window_to 300 200
pointer_to 900 700
holds_for 500 window_at 300 200 || fail "the window moved after the release: $(window_position)"
echo "PASS"
