#!/usr/bin/env bash
# One program per session: a second start brings the running window to the front, from
# the tray too, and ends with 0; two starts at once give one window.
# Usage: e2e_single_instance.sh PROGRAM [--bus] [--wm]
#   --bus: on a private session bus, where the first owns the desktop id's name;
#          without it there is no session bus and a socket in the runtime folder serves.
#   --wm:  openbox manages the windows, and the window must end up active.
Program=$1
source "$(dirname "$0")/e2e_lib.sh"
# What the program writes is checked: a sanitized build's list of the leak reports it was
# told to suppress is none of the program's words.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
readonly AppId=com.example.lanxiu.xiaoshi
bus='' wm=''
for option in "${@:2}"; do
  case $option in
  --bus) bus=1 ;;
  --wm) wm=--wm ;;
  *) fail "unknown option $option" ;;
  esac
done

start_desktop $wm
if [[ -n $bus ]]; then
  dbus-daemon --session --nofork --address="unix:path=$work/session-bus" --print-address=1 \
    >"$work/bus.address" 2>"$work/bus.log" &
  started+=($!)
  wait_for 20 test -s "$work/bus.address" || fail "the session bus did not start"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
fi
name_owned() { bus_name_owned --session "$AppId"; }
start_trayer
start_program
find_window
first=$program_pid

if [[ -n $bus ]]; then
  wait_for 10 name_owned || fail "the first start does not own $AppId on the session bus"
else
  socket=$XDG_RUNTIME_DIR/$AppId
  wait_for 10 test -S "$socket" || fail "no socket $socket"
  [[ $(stat -c %a "$socket") == 700 ]] || fail "the socket is open to others: $(stat -c %a "$socket")"
fi

# A second start, which must end by itself with 0 and leave one window.
second_start() {
  local status=0
  timeout 20 "$Program" >"$work/second.log" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "the second start ended with $status: $(cat "$work/second.log")"
  [[ ! -s $work/second.log ]] || fail "the second start said: $(cat "$work/second.log")"
  kill -0 "$first" || fail "the first program ended"
  windows=$(xdotool search --onlyvisible --name "^${Caption}\$" 2>/dev/null | wc -l)
  [[ $windows == 1 ]] || fail "$windows windows after a second start"
}

active_window() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{ print $NF }'; }
window_active() { (($(active_window) == window)); }

# Hidden in the tray: it comes back where it was, and the icon goes.
read -r x0 y0 <<<"$(window_position)"
click_window 280 8 # Image1, the minimise button
wait_for 10 window_unmapped || fail "the minimise button did not hide the window"
wait_for 10 icon_present || fail "no icon in the tray"
second_start
wait_for 10 window_viewable || fail "a second start did not bring the hidden window back"
wait_for 5 window_at "$x0" "$y0" || fail "the window came back at $(window_position), not $x0 $y0"
wait_for 10 icon_absent || fail "the icon stayed after the second start"

if [[ -n $wm ]]; then
  # Behind another window, or minimised: in front again, and active.
  xdotool windowminimize --sync "$window" 2>/dev/null || true
  wait_for 10 test "$(wm_state)" = Iconic || fail "the window could not be minimised"
  second_start
  wait_for 10 window_viewable || fail "a second start did not restore the minimised window"
  wait_for 10 test "$(wm_state)" = Normal || fail "the window is '$(wm_state)' after a second start"
  wait_for 10 window_active || fail "the window is not active after a second start: $(active_window)"
fi

# Shown: it stays shown, and still only one.
second_start
holds_for 500 window_viewable || fail "a second start hid the shown window"

# Two starts at once, with no first running: one window, and the other start ends with 0.
kill "$first"
wait "$first" 2>/dev/null || true
wait_for 10 test -z "$(xdotool search --onlyvisible --name "^${Caption}\$" 2>/dev/null)" ||
  fail "the window stayed after the program ended"
"$Program" >"$work/a.log" 2>&1 &
a=$!
started+=($a)
"$Program" >"$work/b.log" 2>&1 &
b=$!
started+=($b)
one_ended() { ! kill -0 "$a" 2>/dev/null || ! kill -0 "$b" 2>/dev/null; }
wait_for 40 one_ended || fail "both of two starts at once are still running"
if kill -0 "$a" 2>/dev/null; then ended=$b running=$a; else ended=$a running=$b; fi
status=0
wait "$ended" || status=$?
[[ $status == 0 ]] || fail "of two starts at once, one ended with $status"
program_pid=$running
find_window
holds_for 500 test "$(xdotool search --onlyvisible --name "^${Caption}\$" 2>/dev/null | wc -l)" = 1 ||
  fail "two starts at once gave more than one window"
kill -0 "$running" || fail "the program that won ended"

echo "single instance${bus:+ on the session bus}${wm:+ with a window manager}: ok"
