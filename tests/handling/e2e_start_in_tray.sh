#!/usr/bin/env bash
# --tray, as the autostart entry starts the program: the window starts hidden in the tray,
# with its start-up done, and the icon's double-click shows it where the window manager places
# a new window; a second start with --tray leaves the running window as it is. Where no tray
# is there yet, the window shows as a normal start does.
# Usage: e2e_start_in_tray.sh PROGRAM [--no-tray] [--wm]
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"
# What the program writes is checked: a sanitized build's list of the leak reports it was
# told to suppress is none of the program's words.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
tray=1 wm=''
for option in "${@:2}"; do
  case $option in
  --no-tray) tray='' ;;
  --wm) wm=--wm ;;
  *) fail "unknown option $option" ;;
  esac
done

start_desktop $wm
[[ -z $tray ]] || start_trayer
start_program --tray

# The window the program made, shown or not.
made_window() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
  window=$(xdotool search --pid "$program_pid" --name "^${Caption}\$" 2>/dev/null | head -n1) || true
  [[ -n $window ]]
}

if [[ -z $tray ]]; then
  find_window
  [[ -z $wm || $(wm_state) == Normal ]] || fail "with no tray the window starts as '$(wm_state)'"
  holds_for 1000 window_viewable || fail "with no tray the window did not stay shown"
  [[ ! -s $work/program.log ]] || fail "the program wrote: $(cat "$work/program.log")"
  echo "start in the tray, no tray${wm:+, with a window manager}: ok"
  exit 0
fi

wait_for 20 icon_present || fail "no icon in the tray after a start with --tray"
wait_for 10 made_window || fail "the program made no window"
! window_viewable || fail "the window showed on a start with --tray"
# The start-up runs in the tray as it does in a shown window.
wait_for 60 startup_requests_done || fail "the start-up requests were not made while hidden"
holds_for 1000 window_unmapped || fail "the window showed while the start-up ran"

# A second start for the tray, as at the next login: it ends with 0 and shows nothing.
status=0
timeout 20 "$Program" --tray >"$work/second.log" 2>&1 || status=$?
[[ $status == 0 ]] || fail "a second start with --tray ended with $status: $(cat "$work/second.log")"
holds_for 1000 window_unmapped || fail "a second start with --tray showed the window"
icon_present || fail "a second start with --tray took the icon down"

pointer_to_icon
xdotool click --repeat 2 --delay 80 1
wait_for 10 window_viewable || fail "a double-click on the icon did not show the window"
wait_for 10 icon_absent || fail "the icon stayed after the window showed"
[[ -z $wm || $(wm_state) == Normal ]] || fail "the window shows as '$(wm_state)'"
# Placed as a new window is, not pinned to the corner of a window that was never shown.
if [[ -n $wm ]]; then
  [[ $(window_position) != "0 0" ]] || fail "the window shows at the screen's corner"
fi
kill -0 "$program_pid" || fail "the program ended"
[[ ! -s $work/program.log ]] || fail "the program wrote: $(cat "$work/program.log")"
echo "start in the tray${wm:+ with a window manager}: ok"
