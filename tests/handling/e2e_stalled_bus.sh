#!/usr/bin/env bash
# A session bus whose daemon is stopped (SIGSTOP) holds up nothing: the window shows, a
# second start ends, hiding into the tray and coming back answer the window manager; once
# the daemon goes on, the first start owns its name on the bus.
# Usage: e2e_stalled_bus.sh PROGRAM CASE [--wm]
#   start: the daemon is stopped before the program starts.
#   hide:  the daemon is stopped after start-up, before the window is hidden into trayer.
#   notifier: as hide, with a StatusNotifier watcher on the bus at start-up: the window
#          is minimised instead, as where there is no tray.
# XIAOSHI_XPING names the ping tool.
Program=$1
case_name=${2:?which case}
source "$(dirname "$0")/e2e_lib.sh"
readonly AppId=com.example.lanxiu.xiaoshi
# The window shows within a second whatever the bus does; a sanitizer build on a machine
# busy with other tests takes up to a few hundred milliseconds for a start, so the bound
# checked here has half a second more.
readonly ShowBoundMs=1500

start_desktop "${3:-}"
dbus-daemon --session --nofork --address="unix:path=$work/session-bus" --print-address=1 \
  >"$work/bus.address" 2>"$work/bus.log" &
bus_pid=$!
started+=($bus_pid)
wait_for 20 test -s "$work/bus.address" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
# The daemon is let go on whatever way the test ends, so it can be ended.
trap 'kill -CONT $bus_pid 2>/dev/null || true; cleanup' EXIT

name_owned() { bus_name_owned --session "$AppId"; }

if [[ $case_name == notifier ]]; then
  /usr/bin/python3 "$(dirname "$0")/status_notifier_watcher.py" "$work/watcher.log" 2>"$work/watcher.err" &
  started+=($!)
  wait_for 20 bus_name_owned --session org.kde.StatusNotifierWatcher ||
    fail "the StatusNotifier watcher did not start"
else
  start_trayer
fi

[[ $case_name == start ]] && kill -STOP "$bus_pid"
started_at=$(now_ms)
start_program
wait_for 30 find_window_once || fail "the window did not show"
shown_ms=$(($(now_ms) - started_at))
echo "start to window: $shown_ms ms"

if [[ $case_name == start ]]; then
  ((shown_ms <= ShowBoundMs)) || fail "the window took $shown_ms ms to show (bound $ShowBoundMs ms)"
  # A second start asks the first over the socket, and ends.
  status=0
  timeout 20 "$Program" >"$work/second.log" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "the second start ended with $status: $(cat "$work/second.log")"
  windows=$(xdotool search --onlyvisible --name "^${Caption}\$" 2>/dev/null | wc -l)
  [[ $windows == 1 ]] || fail "$windows windows after a second start"
  "$XIAOSHI_XPING" "$window" 3 250 || fail "the window did not answer while the bus is stopped"
  # Hidden into the tray and back while the bus is still stopped.
  click_window 280 8
  wait_for 10 window_unmapped || fail "the minimise button did not hide the window"
  wait_for 10 icon_present || fail "no icon in the tray"
  pointer_to_icon
  xdotool click --repeat 2 --delay 80 1
  wait_for 10 window_viewable || fail "a double-click on the icon did not restore the window"
  kill -CONT "$bus_pid"
  wait_for 20 name_owned || fail "the first start does not own $AppId once the bus goes on"
  echo "stalled bus at start: ok"
  exit 0
fi

wait_for 60 startup_requests_done || fail "the start-up requests did not arrive"
wait_for 10 name_owned || fail "the first start does not own $AppId on the session bus"
kill -STOP "$bus_pid"
# Pinged as a window manager does all through the hide and the restore.
"$XIAOSHI_XPING" "$window" 6 250 >"$work/pings.out" 2>"$work/pings.err" &
ping_pid=$!
started+=($ping_pid)
sleep 0.5
click_window 280 8 # Image1, the minimise button
if [[ $case_name == notifier ]]; then
  # The tray is there only while the bus answers: the window goes to the taskbar instead.
  iconic() { [[ $(wm_state) == Iconic ]]; }
  wait_for 10 iconic || fail "the window is '$(wm_state)', not minimised"
  xdotool windowactivate "$window" 2>/dev/null || xdotool windowmap "$window"
  wait_for 10 window_viewable || fail "the minimised window did not come back"
else
  wait_for 10 window_unmapped || fail "the minimise button did not hide the window"
  wait_for 10 icon_present || fail "no icon in the tray"
  pointer_to_icon
  xdotool click --repeat 2 --delay 80 1
  wait_for 10 window_viewable || fail "a double-click on the icon did not restore the window"
  wait_for 10 icon_absent || fail "the icon stayed after the restore"
fi
status=0
wait "$ping_pid" || status=$?
cat "$work/pings.out"
[[ $status == 0 ]] || fail "pings during the hide: $(cat "$work/pings.out" "$work/pings.err")"
kill -0 "$program_pid" || fail "the program ended"
echo "stalled bus during the hide ($case_name): ok"
