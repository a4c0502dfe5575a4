#!/usr/bin/env bash
# Hiding the real window into a real XEmbed tray (trayer) and bringing it back.
# Usage: e2e_tray.sh PROGRAM [--wm]
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"

start_desktop "${2:-}"
start_trayer
start_program
find_window

icon_absent || fail "an icon is in the tray while the window is shown"

hide_to_tray() {
  click_window 280 8 # Image1, the minimise button
  wait_for 10 window_unmapped || fail "the minimise button did not hide the window"
  wait_for 10 icon_present || fail "no icon docked in the tray"
  [[ $(wm_state) != Iconic ]] || fail "the window was minimised, not hidden"
}

still_hidden() { window_unmapped && icon_present; }

read -r x0 y0 <<<"$(window_position)"

# A button held on the window's own background keeps the moves coming after the
# pointer leaves the window; 515 px right of its left edge they read as the
# icon's double-click. The restore then runs on the shown window and changes
# nothing anyone sees.
pointer_to_window 10 50
xdotool mousedown 1
pointer_to $((x0 + 515)) $((y0 + 50))
pointer_to $((x0 + 515)) $((y0 + 60))
release_button 1
window_viewable || fail "the window is no longer shown after a move 515 px right"
window_at "$x0" "$y0" || fail "the window moved to $(window_position)"
icon_absent || fail "an icon came up after a move 515 px right"

# Where the window was placed at start-up, it comes back.
hide_to_tray
pointer_to_icon
xdotool click --repeat 2 --delay 80 1
wait_for 10 window_viewable || fail "a double-click on the icon did not restore the window"
wait_for 5 window_at "$x0" "$y0" || fail "the window came back at $(window_position), not $x0 $y0"
wait_for 10 icon_absent || fail "the icon stayed after the restore"

# Moved by the window manager (or by the test, without one), the window
# comes back where it was, and each hide puts the icon up again.
xdotool windowmove --sync "$window" 500 400 || true
wait_for 10 window_at 500 400 || fail "the window did not move to 500 400: $(window_position)"
hide_to_tray
pointer_to_icon
xdotool click --repeat 2 --delay 80 1
wait_for 10 window_viewable || fail "the second restore did not happen"
wait_for 10 icon_absent || fail "the icon stayed after the second restore"
wait_for 5 window_at 500 400 || fail "the window came back at $(window_position), not 500 400"

# Where it was dragged to, it comes back too.
drag_window_to 300 200
hide_to_tray

# Hovering, single clicks and right-button clicks on the icon leave the window
# hidden; each waits out the double-click time, so no later click pairs with it.
pointer_to_icon
holds_for 600 still_hidden || fail "hovering over the icon restored the window"
xdotool click 1
holds_for 800 still_hidden || fail "a single click on the icon restored the window"
# A right click opens the icon's menu, which a click beside it closes again.
xdotool click 3
wait_for 5 menu_open || fail "a right-button click on the icon opened no menu"
holds_for 800 still_hidden || fail "a right-button click on the icon restored the window"
pointer_to 600 600
xdotool click 1
wait_for 5 menu_closed || fail "a click beside the icon's menu did not close it"
holds_for 800 still_hidden || fail "closing the icon's menu restored the window"
pointer_to_icon

# A left-button double-click restores it where it was, and the icon goes.
xdotool click --repeat 2 --delay 80 1
wait_for 10 window_viewable || fail "a double-click on the icon did not restore the window"
wait_for 10 icon_absent || fail "the icon stayed after the restore"
wait_for 5 window_at 300 200 || fail "the window came back at $(window_position), not 300 200"


kill -0 "$program_pid" || fail "the program ended"
echo "tray: ok"
