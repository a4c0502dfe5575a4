#!/usr/bin/env bash
# The tray icon's menu in a real XEmbed tray (trayer): 显示窗口 brings the window back,
# 退出 ends the program and takes the icon down; and a tray that quits while the window
# is hidden in it gives the window back where it was.
# Usage: e2e_tray_menu.sh PROGRAM [--wm]
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"

start_desktop "${2:-}"
start_trayer
start_program
find_window

hide_to_tray() {
  click_window 280 8 # Image1, the minimise button
  wait_for 10 window_unmapped || fail "the minimise button did not hide the window"
  wait_for 10 icon_present || fail "no icon docked in the tray"
}

# choose N: opens the icon's menu with a right click and takes its Nth entry.
choose() {
  pointer_to_icon
  xdotool click 3
  wait_for 5 menu_open || fail "a right-button click on the icon opened no menu"
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
  wait_for 5 menu_closed || fail "the menu stayed open after its entry $1 was taken"
}

read -r x0 y0 <<<"$(window_position)"

# 显示窗口, the first entry: back where it was, and the icon goes.
hide_to_tray
choose 1
wait_for 10 window_viewable || fail "显示窗口 did not bring the window back"
wait_for 5 window_at "$x0" "$y0" || fail "the window came back at $(window_position), not $x0 $y0"
wait_for 10 icon_absent || fail "the icon stayed after 显示窗口"

# The tray quits while the window is hidden: the window comes back where it was.
drag_window_to 300 200
hide_to_tray
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null || true
wait_for 10 window_viewable || fail "the window stayed hidden after the tray quit"
wait_for 5 window_at 300 200 || fail "the window came back at $(window_position), not 300 200"

# A new tray takes the icon of the next hide.
start_trayer
hide_to_tray

# 退出, the second entry: the program ends with 0, and leaves no icon behind.
choose 2
status=0
wait_for 10 test ! -e "/proc/$program_pid" || true
wait "$program_pid" || status=$?
[[ $status == 0 ]] || fail "退出 ended the program with $status"
wait_for 10 icon_absent || fail "an icon stayed in the tray after 退出"
echo "tray menu${2:+ with a window manager}: ok"
