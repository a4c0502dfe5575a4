#!/usr/bin/env bash
# The Windows program's icon menu under Wine: a right click on the icon opens 显示窗口 and 退出;
# the first brings the window back and takes the icon down, the second ends the program with 0
# and leaves no icon; a click away closes the menu and changes nothing.
#   e2e_tray_menu.sh PROGRAM WINE_RUN TIME_SERVICE BASE CLIENT
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 Client=$5
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

export XIAOSHI_WINE_SHARED_RUN=$work/wine-session
start_tray_desktop
start_program
find_window

hide_to_tray() {
  click_window 281 9 # the minimise button
  wait_for 10 window_unmapped || fail "the minimise button did not hide the window"
  wait_for 10 icon_present || fail "no icon in the tray"
}

# Opens the icon's menu; sets $menu_x $menu_y $menu_w $menu_h, its place on the screen.
open_menu() {
  local place
  pointer_to_icon
  xdotool click 3
  place=$(timeout 60 "$WineRun" "$Client" menu 10000) || fail "a right click on the icon opened no menu"
  read -r menu_x menu_y menu_w menu_h <<<"$place"
}

# The icon's menu is Wine's, found by the client: the library's menu_closed looks for a Qt one.
icon_menu_closed() { ! timeout 60 "$WineRun" "$Client" menu 0 >/dev/null; }

# take N: clicks the Nth of the menu's two entries, which share its height.
take() {
  pointer_to $((menu_x + menu_w / 2)) $((menu_y + menu_h * (2 * $1 - 1) / 4))
  xdotool click 1
}

hide_to_tray
read -r x0 y0 <<<"$(window_position)"

# A click away: the menu closes, the window stays hidden, the icon stays.
open_menu
pointer_to 900 700
xdotool click 1
wait_for 10 icon_menu_closed || fail "a click away left the menu open"
holds_for 1000 window_unmapped || fail "a click away from the menu restored the window"
icon_present || fail "a click away from the menu took the icon down"

# 显示窗口: back where it was, and the icon goes.
open_menu
take 1
wait_for 10 window_viewable || fail "显示窗口 did not bring the window back"
wait_for 5 window_at "$x0" "$y0" || fail "the window came back at $(window_position), not $x0 $y0"
wait_for 10 icon_absent || fail "the icon stayed after 显示窗口"

# 退出: the program ends with 0 and leaves no icon behind.
pointer_to 900 700
hide_to_tray
open_menu
take 2
wait_for 10 ended "$program_pid" || fail "退出 did not end the program"
status=0
wait "$program_pid" || status=$?
[[ $status == 0 ]] || fail "退出 ended the program with $status"
wait_for 10 icon_absent || fail "an icon stayed in the tray after 退出"
echo "PASS"
