#!/usr/bin/env bash
# The tip over the Windows program's icon under Wine, read from the tray as a user sees it: the
# window's title on a system whose ANSI code page is 936 (zh_CN.UTF-8) and on one whose is not
# (C.UTF-8, code page 1252), where the record's bytes would read as other characters.
#   e2e_tray_tip.sh PROGRAM WINE_RUN TIME_SERVICE BASE CLIENT LOCALE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 Client=$5 Locale=$6
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

export XIAOSHI_WINE_LANG=$Locale
# The client runs beside the program, as two programs of one Windows session.
export XIAOSHI_WINE_SHARED_RUN=$work/wine-session
start_tray_desktop
start_program
find_window

for round in 1 2; do
  click_window 281 9 # the minimise button
  wait_for 10 window_unmapped || fail "round $round: the window did not hide"
  wait_for 10 icon_present || fail "round $round: no icon in the tray"
  # The tray shows the tip once the pointer rests on the icon.
  pointer_to_icon
  xdotool mousemove_relative 1 1
  tip=$(timeout 60 "$WineRun" "$Client" tip 10000) || fail "round $round: no tip over the icon"
  [[ $tip == "$Caption" ]] || fail "round $round: in $Locale the tip reads \"$tip\", not $Caption"
  xdotool click --repeat 2 --delay 80 1
  wait_for 10 window_viewable || fail "round $round: the double-click did not restore the window"
  wait_for 10 icon_absent || fail "round $round: the icon stayed after the restore"
  pointer_to 900 700
done
echo "PASS: the tip reads $Caption in $Locale"
