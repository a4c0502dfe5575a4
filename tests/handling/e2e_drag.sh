#!/usr/bin/env bash
# Dragging the real window by its title strip, with or without a window manager.
# Usage: e2e_drag.sh PROGRAM [--wm]
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"

start_desktop "${2:-}"
start_program
find_window

# Start from a known place, well inside the screen.
xdotool windowmove --sync "$window" 200 150 || true
wait_for 10 window_at 200 150 || fail "the window did not move to 200 150: $(window_position)"

# A press on the strip's own surface at window pixel (150, 12), which is strip
# pixel (149, 11): the window then keeps its corner 149, 11 px from the
# pointer, one pixel right of and below where the pointer took hold.
drag_case() {
  local button=$1 dx=$2 dy=$3
  local x0 y0
  read -r x0 y0 <<<"$(window_position)"
  pointer_to_window 150 12
  xdotool mousedown "$button"
  # Held without moving: the first tick already nudges the window.
  wait_for 10 window_at $((x0 + 1)) $((y0 + 1)) ||
    fail "button $button: a held press did not nudge the window: $(window_position)"
  pointer_to $((x0 + 150 + dx)) $((y0 + 12 + dy))
  wait_for 10 window_at $((x0 + dx + 1)) $((y0 + dy + 1)) ||
    fail "button $button: the window is at $(window_position), not $((x0 + dx + 1)) $((y0 + dy + 1))"
  release_button "$button"
  # After the release the window no longer follows the pointer.
  pointer_to $((x0 + 150 + dx + 40)) $((y0 + 12 + dy + 30))
  holds_for 300 window_at $((x0 + dx + 1)) $((y0 + dy + 1)) ||
    fail "button $button: the window followed the pointer after the release: $(window_position)"
}

drag_case 1 120 80
drag_case 1 -90 -40
drag_case 3 60 -25  # the right button drags too
drag_case 2 -30 45  # and the middle one

# Partly off the screen: nothing holds it back.
read -r x0 y0 <<<"$(window_position)"
pointer_to_window 150 12
xdotool mousedown 1
pointer_to 20 5
wait_for 10 window_at $((20 - 149)) $((5 - 11)) || fail "the window stopped at the screen's edge: $(window_position)"
release_button 1
xdotool windowmove --sync "$window" 200 150 || true
wait_for 10 window_at 200 150 || fail "the window did not move back to 200 150"

# A press on the title text, the link or a button reaches that element, not
# the strip: no drag.
# The buttons are left out here: their clicks hide the window or end the program.
for spot in "60 12" "250 12"; do
  read -r sx sy <<<"$spot"
  pointer_to_window "$sx" "$sy"
  xdotool mousedown 1
  pointer_to $((200 + sx + 70)) $((150 + sy + 50))
  holds_for 300 window_at 200 150 || fail "a press at window pixel $spot dragged the window"
  xdotool mouseup 1
done

kill -0 "$program_pid" || fail "the program ended"
echo "drag: ok"
