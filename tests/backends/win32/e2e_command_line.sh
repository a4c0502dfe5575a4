#!/usr/bin/env bash
# The Windows program's command line under Wine: an argument it does not know ends it with 2,
# the argument named and the usage on standard error, and no window; /tray (in any case), as
# the installer's login entry starts it, hides the window in the notification area from the
# start, where the icon's double-click shows it; a second start with /tray leaves it hidden.
#   e2e_command_line.sh PROGRAM WINE_RUN TIME_SERVICE BASE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_tray_desktop
# Every start runs in one prefix, as programs of one Windows session.
export XIAOSHI_WINE_SHARED_RUN=$work/wine-session
setup_session

# refused ARGUMENT: the program, given it, ends with 2 and names it, with the usage.
refused() {
  local status=0 first
  timeout 90 "$WineRun" "$Program" "$1" >"$work/refused.out" 2>"$work/refused.err" || status=$?
  [[ $status == 2 ]] || fail "$1: ended with $status, not 2: $(cat "$work/refused.err")"
  first=$(head -n1 "$work/refused.err")
  [[ $first == 'xiaoshi.exe：不认识的参数 “'"$1"'”' ]] || fail "$1: the first line is: $first"
  grep -qF '用法：xiaoshi.exe [/tray]' "$work/refused.err" || fail "$1: no usage: $(cat "$work/refused.err")"
  [[ -z $(windows_named "$Caption") ]] || fail "$1: a window showed"
}
refused /bogus
refused --tray

start_program /TRAY
wait_for 30 icon_present || fail "no icon in the tray after a start with /TRAY"
# The main window, made but never shown.
made_window() {
  local id
  for id in $(xdotool search --name "^${Caption}\$" 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'Width: 325$' && window=$id && return 0
  done
  return 1
}
wait_for 10 made_window || fail "the program made no window"
! window_viewable || fail "the window showed on a start with /TRAY"
wait_for 60 startup_requests_done || fail "the start-up requests were not made while hidden"
holds_for 1000 window_unmapped || fail "the window showed while the start-up ran"

status=0
timeout 90 "$WineRun" "$Program" /tray >"$work/second.log" 2>&1 || status=$?
[[ $status == 0 ]] || fail "a second start with /tray ended with $status: $(cat "$work/second.log")"
holds_for 1000 window_unmapped || fail "a second start with /tray showed the window"
icon_present || fail "a second start with /tray took the icon down"

pointer_to_icon
xdotool click --repeat 2 --delay 80 1
wait_for 10 window_viewable || fail "a double-click on the icon did not show the window"
wait_for 10 icon_absent || fail "the icon stayed after the window showed"
kill -0 "$program_pid" || fail "the program ended"
echo "PASS"
