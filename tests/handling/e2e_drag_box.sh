#!/usr/bin/env bash
# A box during a drag ends the drag. With the strip held, a second button goes down so far
# from the window that the grab point leaves its 16 bits: the overflow box comes up and
# takes both releases. After the box the window no longer follows the pointer, and the
# next drag is an ordinary one.
# Usage: e2e_drag_box.sh PROGRAM [--wm]
Program=$1
# Wide enough for a press more than 2,184 px (32,767 twips) right of the strip.
xvfb_screen=3200x1024x24
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"

start_desktop "${2:-}"
start_program
find_window

xdotool windowmove --sync "$window" 200 150 || true
wait_for 10 window_at 200 150 || fail "the window did not move to 200 150: $(window_position)"

pointer_to_window 150 12
xdotool mousedown 1
wait_for 10 window_at 201 151 || fail "a held press on the strip started no drag: $(window_position)"

# The program is stopped while the pointer jumps and the right button goes down, so the
# window cannot catch up first: the press lands 2,700 px right of the window.
kill -STOP "$program_pid"
pointer_to 2900 600
xdotool mousedown 3
kill -CONT "$program_pid"
wait_for 20 find_box_once "$Caption" || fail "no box after a press 2,700 px from the window"

# Both releases come while the box is up, and the window answers under it.
xdotool mouseup 3
xdotool mouseup 1
summary=$(window_answers "$window" 1) || fail "the window did not answer under the box: $summary"
echo "under the box: $summary"
read -r x0 y0 <<<"$(window_position)"
close_box

# No button is held now: wherever the pointer goes, the window stays.
for spot in "1500 500" "700 300" "2400 900"; do
  read -r px py <<<"$spot"
  pointer_to "$px" "$py"
  holds_for 500 window_at "$x0" "$y0" ||
    fail "after the box the window followed the pointer to $spot: $(window_position)"
done
summary=$(window_answers "$window" 1) || fail "the window did not answer after the box: $summary"
echo "after the box: $summary"

# The next drag takes the window and lets it go as ever.
xdotool windowmove --sync "$window" 200 150 || true
wait_for 10 window_at 200 150 || fail "the window did not move back to 200 150"
pointer_to_window 150 12
xdotool mousedown 1
pointer_to $((200 + 150 + 100)) $((150 + 12 + 60))
wait_for 10 window_at 301 211 || fail "the drag after the box did not follow: $(window_position)"
release_button 1
pointer_to 900 700
holds_for 300 window_at 301 211 || fail "the window followed the pointer after the release"

kill -0 "$program_pid" || fail "the program ended"
echo "drag box: ok"
