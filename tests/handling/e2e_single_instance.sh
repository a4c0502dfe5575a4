#!/usr/bin/env bash
# One program per session: a second start brings the running window to the front, from
# the tray too, and ends with 0; two starts at once give one window.
# Usage: e2e_single_instance.sh PROGRAM [--bus] [--wm] [--flood]
#   --bus:   on a private session bus, where the first owns the desktop id's name;
#            without it there is no session bus and a socket in the runtime folder serves.
#   --wm:    openbox manages the windows, and the window must end up active.
#   --flood: the first runs with 256 descriptors, and another process holds more idle
#            connections to its socket than that; a calibration (through a mock timedated on
#            a private system bus) and every second start after it still work.
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"
# What the program writes is checked: a sanitized build's list of the leak reports it was
# told to suppress is none of the program's words.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
bus='' wm='' flood=''
for option in "${@:2}"; do
  case $option in
  --bus) bus=1 ;;
  --wm) wm=--wm ;;
  --flood) flood=1 ;;
  *) fail "unknown option $option" ;;
  esac
done

start_desktop "$wm"
[[ -z $bus ]] || start_session_bus
name_owned() { bus_name_owned --session "$AppId"; }
start_trayer
if [[ -n $flood ]]; then
  # The calibration's clock service, before anything could reach the machine's own.
  start_mock_clock
  # The first start's descriptors are few, as on a system with a low limit.
  cat >"$work/bin/limited" <<SCRIPT
#!/bin/sh
ulimit -n 256
exec "$Program" "\$@"
SCRIPT
  chmod +x "$work/bin/limited"
  Program=$work/bin/limited start_program
else
  start_program
fi
find_window
first=$program_pid

if [[ -n $bus ]]; then
  wait_for 10 name_owned || fail "the first start does not own $AppId on the session bus"
else
  socket=$XDG_RUNTIME_DIR/$AppId
  wait_for 10 test -S "$socket" || fail "no socket $socket"
  [[ $(stat -c %a "$socket") == 700 ]] || fail "the socket is open to others: $(stat -c %a "$socket")"
fi

# More idle connections than the first has descriptors, held by another process of the same
# user; then a calibration, which needs new descriptors (a module, sockets, a bus, threads).
# The window stays, and the calibration ends in its confirmation.
if [[ -n $flood ]]; then
  /usr/bin/python3 "$(dirname "$0")/hold_connections.py" --path "$XDG_RUNTIME_DIR/$AppId" \
    --count 300 --ready "$work/held" 2>"$work/held.err" &
  started+=("$!")
  wait_for 60 test -s "$work/held" || fail "the connections were not made: $(cat "$work/held.err")"
  held=$(<"$work/held")
  # What a limit of 256 leaves room for, once the program holds its own few.
  ((held >= 240)) || fail "only $held connections were taken"
  kill -0 "$first" || fail "the program ended under $held idle connections"
  click_window 292 48 # Image3, the calibrate picture
  wait_for 30 find_box_once "$Confirmation" ||
    fail "no confirmation after $held idle connections$(ended "$first" && echo ': the program ended')"
  close_box "$Confirmation"
  [[ $(set_time_calls | wc -l) == 1 ]] || fail "the clock service took no SetTime: $(set_time_calls)"
  kill -0 "$first" || fail "the program ended after its calibration"
fi

# How many windows of the program's caption are shown, of every program; and checks on that
# and on the window manager's state that wait_for asks again each time.
shown_windows() { xdotool search --onlyvisible --name "^${Caption}\$" 2>/dev/null | wc -l; }
windows_shown() { [[ $(shown_windows) == "$1" ]]; }
wm_state_is() { [[ $(wm_state) == "$1" ]]; }

# A second start, which must end by itself with 0 and leave one window.
second_start() {
  local status=0
  timeout 20 "$Program" >"$work/second.log" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "the second start ended with $status: $(cat "$work/second.log")"
  [[ ! -s $work/second.log ]] || fail "the second start said: $(cat "$work/second.log")"
  kill -0 "$first" || fail "the first program ended"
  windows=$(shown_windows)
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
  wait_for 10 wm_state_is Iconic || fail "the window could not be minimised"
  second_start
  wait_for 10 window_viewable || fail "a second start did not restore the minimised window"
  wait_for 10 wm_state_is Normal || fail "the window is '$(wm_state)' after a second start"
  wait_for 10 window_active || fail "the window is not active after a second start: $(active_window)"
fi

# Shown: it stays shown, and still only one.
second_start
holds_for 500 window_viewable || fail "a second start hid the shown window"

# Two starts at once, with no first running: one window, and the other start ends with 0.
kill "$first"
wait "$first" 2>/dev/null || true
wait_for 10 windows_shown 0 ||
  fail "the window stayed after the program ended"
"$Program" >"$work/a.log" 2>&1 &
a=$!
started+=("$a")
"$Program" >"$work/b.log" 2>&1 &
b=$!
started+=("$b")
one_ended() { ! kill -0 "$a" 2>/dev/null || ! kill -0 "$b" 2>/dev/null; }
wait_for 40 one_ended || fail "both of two starts at once are still running"
if kill -0 "$a" 2>/dev/null; then ended=$b running=$a; else ended=$a running=$b; fi
status=0
wait "$ended" || status=$?
[[ $status == 0 ]] || fail "of two starts at once, one ended with $status"
program_pid=$running
find_window
holds_for 500 windows_shown 1 ||
  fail "two starts at once gave more than one window"
kill -0 "$running" || fail "the program that won ended"

echo "single instance${bus:+ on the session bus}${wm:+ with a window manager}${flood:+ after a flood of idle connections}: ok"
