#!/usr/bin/env bash
# With no tray at all, the minimise button minimises the real window to the
# taskbar instead of hiding it where nobody could reach it.
# Usage: e2e_no_tray.sh PROGRAM [--bare]
#   --bare: no window manager either, so nothing can minimise: the window stays.
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"

start_desktop
[[ ${2:-} == --bare ]] || start_openbox
start_program
find_window

click_window 280 8 # Image1, the minimise button

if [[ ${2:-} == --bare ]]; then
  holds_for 800 window_viewable || fail "the window was hidden with no tray to bring it back"
  kill -0 "$program_pid" || fail "the program ended"
  echo "no tray, no window manager: ok"
  exit 0
fi

iconic() { [[ $(wm_state) == Iconic ]]; }
wait_for 10 iconic || fail "the window is not minimised: WM_STATE '$(wm_state)'"

# What a taskbar does on a click: activate the window, which brings it back.
xdotool windowactivate "$window" 2>/dev/null || true
wait_for 10 window_viewable || fail "activating the minimised window did not bring it back"
normal() { [[ $(wm_state) == Normal ]]; }
wait_for 10 normal || fail "the window came back as '$(wm_state)'"

kill -0 "$program_pid" || fail "the program ended"
echo "no tray: ok"
