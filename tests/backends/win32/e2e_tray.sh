#!/usr/bin/env bash
# Hiding the Windows program into the notification area under Wine and bringing it back:
# the icon docks in trayer, a single or right click restores nothing, a double-click restores.
#   e2e_tray.sh PROGRAM WINE_RUN TIME_SERVICE BASE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_tray_desktop
start_program
find_window
wait_for 10 icon_absent || fail "an icon before any hide"

for round in 1 2; do
  # The minimise button, inside its frame.
  click_window 281 9
  wait_for 10 window_unmapped || fail "round $round: the window did not hide"
  wait_for 10 icon_present || fail "round $round: no icon in the tray"

  pointer_to_icon
  xdotool click 1
  holds_for 1500 window_unmapped || fail "round $round: a single click restored the window"
  xdotool click 3
  holds_for 1000 window_unmapped || fail "round $round: a right click restored the window"
  # It opened the icon's menu (e2e_tray_menu.sh): a click away closes it.
  pointer_to 900 700
  xdotool click 1
  pointer_to_icon

  xdotool click --repeat 2 --delay 80 1
  wait_for 10 window_viewable || fail "round $round: the double-click did not restore the window"
  wait_for 10 icon_absent || fail "round $round: the icon stayed after the restore"
  pointer_to 900 700
done
echo "PASS"
