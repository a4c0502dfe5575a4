#!/usr/bin/env bash
# The close button ends the real program at once, with status 0 and no icon left.
# Usage: e2e_close.sh PROGRAM
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"

start_desktop
start_trayer
start_program
find_window

# Hide and restore first, so there has been an icon.
click_window 280 8
wait_for 10 icon_present || fail "no icon docked in the tray"
pointer_to_icon
xdotool click --repeat 2 --delay 80 1
wait_for 10 window_viewable || fail "the double-click did not restore the window"

click_window 304 8 # Image2, the close button
wait_for 10 ended "$program_pid" || fail "the close button did not end the program"
status=0
wait "$program_pid" || status=$?
[[ $status == 0 ]] || fail "the program ended with status $status"
icon_absent || fail "an icon was left in the tray"
echo "close: ok"
