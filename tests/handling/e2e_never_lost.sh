#!/usr/bin/env bash
# The window is never lost.
# Usage: e2e_never_lost.sh PROGRAM CASE
#   restore: minimised where no tray was, brought back by the window manager, hidden into a
#            tray that came later: the icon's double-click and the menu's 显示窗口 both
#            bring the window back normal and active (openbox manages the windows).
#   lock:    a symlink stands at the lock file's name: two starts still give one window, and
#            a second start ends with 0.
#   exits:   the socket is taken away on every way out: the close button, the tray menu's
#            退出, SIGTERM and SIGHUP.
Program=$1
case_name=${2:?which case}
source "$(dirname "$0")/e2e_lib.sh"
readonly AppId=com.example.lanxiu.xiaoshi

active_window() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{ print $NF }'; }
window_active() { (($(active_window) == window)); }
state_is() { [[ $(wm_state) == "$1" ]]; }
socket=''
socket_gone() { [[ ! -e $socket ]]; }
windows_shown() { xdotool search --onlyvisible --name "^${Caption}\$" 2>/dev/null | wc -l; }

# Chooses an entry of the icon's menu by its place (1 for 显示窗口, 2 for 退出).
menu_entry() {
  pointer_to_icon
  xdotool click 3
  wait_for 10 menu_open || fail "the icon's menu did not open"
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
}

case $case_name in
restore)
  start_desktop --wm
  start_program
  find_window
  # No tray: the minimise button iconifies the window.
  click_window 280 8
  wait_for 10 state_is Iconic || fail "without a tray the window is '$(wm_state)', not Iconic"
  # The window manager brings it back.
  xdotool windowactivate "$window" 2>/dev/null || true
  wait_for 10 state_is Normal || fail "the window manager did not bring the window back"
  wait_for 10 window_viewable || fail "the window is not shown after the window manager's restore"
  start_trayer
  for way in double-click menu; do
    click_window 280 8
    wait_for 10 window_unmapped || fail "the minimise button did not hide the window into the tray"
    wait_for 10 icon_present || fail "no icon in the tray that came later"
    if [[ $way == double-click ]]; then
      pointer_to_icon
      xdotool click --repeat 2 --delay 80 1
    else
      menu_entry 1
    fi
    wait_for 10 window_viewable || fail "the $way did not show the window: WM_STATE $(wm_state)"
    wait_for 10 state_is Normal || fail "after the $way the window is '$(wm_state)', not Normal"
    wait_for 10 window_active || fail "after the $way the window is not active: $(active_window)"
    wait_for 10 icon_absent || fail "the icon stayed after the $way"
  done
  echo "restore after a late tray: ok"
  ;;
lock)
  start_desktop
  socket=$XDG_RUNTIME_DIR/$AppId
  ln -s "$work/elsewhere/nothing" "$socket.lock"
  start_program
  find_window
  first=$program_pid
  wait_for 10 test -S "$socket" || fail "no socket $socket"
  status=0
  timeout 20 "$Program" >"$work/second.log" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "the second start ended with $status: $(cat "$work/second.log")"
  holds_for 500 test "$(windows_shown)" = 1 || fail "$(windows_shown) windows with the lock file unopenable"
  kill -0 "$first" || fail "the first program ended"
  [[ -L $socket.lock ]] || fail "the symlink at the lock file's name was replaced"
  [[ ! -e $work/elsewhere ]] || fail "something was made where the symlink points"
  echo "unopenable lock file: ok"
  ;;
exits)
  start_desktop
  socket=$XDG_RUNTIME_DIR/$AppId
  start_trayer
  # (SIGINT and SIGQUIT are not sent: a script's background commands ignore them, and the program leaves
  # an ignored signal ignored.)
  for way in close quit TERM HUP; do
    start_program
    find_window
    wait_for 10 test -S "$socket" || fail "no socket $socket"
    case $way in
    close) click_window 304 8 ;; # Image2, the close button
    quit)
      click_window 280 8
      wait_for 10 icon_present || fail "no icon in the tray"
      menu_entry 2
      ;;
    *) kill -s "$way" "$program_pid" ;;
    esac
    ended() { ! kill -0 "$program_pid" 2>/dev/null; }
    wait_for 10 ended || fail "the program did not end on $way"
    wait "$program_pid" 2>/dev/null || true
    socket_gone || fail "the socket stayed after $way"
  done
  echo "the socket goes on every way out: ok"
  ;;
*) fail "unknown case $case_name" ;;
esac
