#!/usr/bin/env bash
# Dragging the Windows program by its title strip under Wine: any button drags, the title text
# does not, and the window stays where the release left it. With --wm under openbox, which
# must leave the window without a frame.
#   e2e_drag.sh PROGRAM WINE_RUN TIME_SERVICE BASE [--wm]
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 Wm=${5:-}
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_xvfb
[[ $Wm == --wm ]] && start_openbox
start_service 2026-12-18 09:05:07
start_program
find_window
if [[ $Wm == --wm ]]; then
  frameless() { [[ $(xprop -id "$window" _NET_FRAME_EXTENTS) == *"= 0, 0, 0, 0" ]]; }
  wait_for 10 frameless || fail "frame: $(xprop -id "$window" _NET_FRAME_EXTENTS)"
fi

# Left button: the corner keeps 149, 11 px from the pointer taken at (150, 12).
drag_window_to 200 100
pointer_to 900 700
holds_for 800 window_at 200 100 || fail "the window moved after the release: $(window_position)"

# The right button drags as well.
pointer_to_window 150 12
xdotool mousedown 3
pointer_to $((400 + 149)) $((300 + 11))
wait_for 10 window_at 400 300 || fail "the right button did not drag: $(window_position)"
release_button 3

# A press on the title text reaches the label, not the strip: no drag.
pointer_to_window 40 10
xdotool mousedown 1
pointer_to 100 600
holds_for 800 window_at 400 300 || fail "a press on the title text dragged: $(window_position)"
release_button 1
echo "PASS"
