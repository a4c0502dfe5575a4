#!/usr/bin/env bash
# End to end: the window read and worked through AT-SPI, as a screen reader does, and from the
# keyboard alone. Either way the calibrate button asks the mock clock service to set the time.
#
#   XIAOSHI_ACCESS_MODE=tree|keys accessibility_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
#
# The system bus is a dbus-daemon of the test's own with a mock timedated: the machine's clock
# is never reached. The session bus and the accessibility bus are the test's own too.
set -euo pipefail

mode=${XIAOSHI_ACCESS_MODE:?tree or keys}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/e2e_session.sh
source "$here/../lib/e2e_session.sh"
enter_service_test "$@"

# shellcheck source=../handling/e2e_lib.sh
source "$here/../handling/e2e_lib.sh"
# shellcheck source=../clock/clock_service_lib.sh
start_mock_clock
source "$here/../clock/clock_service_lib.sh"
trap 'resume_bus; "$service" stop --dir "$work/service" >/dev/null 2>&1 || true; cleanup' EXIT

client() { /usr/bin/python3 "$here/atspi_client.py" "$@"; }
set_time_count() { set_time_calls | grep -c . || true; }
one_set_time() { (($(set_time_count) == 1)); }

# A session bus of the test's own, and the accessibility bus launched on it.
session_bus() {
  dbus-daemon --session --nofork --print-address=1 >"$work/session.address" \
    2>"$work/session.log" &
  started+=($!)
  wait_for 20 test -s "$work/session.address" || fail "the session bus did not start"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session.address")
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
  started+=($!)
  wait_for 20 a11y_bus_up || fail "the accessibility bus did not start"
}
# Asked without starting it: the bus would launch one of its own for a call to the name.
a11y_bus_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}

"$service" start --port "$port" --dir "$work/service" >/dev/null ||
  fail "the time service did not start"
start_xvfb
setup_session
session_bus
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_openbox
start_program
find_window
wait_for_startup_requests "$work/service/access.log"

case $mode in
tree)
  line=$(client tree "$program_pid" "${XIAOSHI_HOME_PAGE:?the home page is not known}") ||
    fail "the accessible tree is not the window's"
  # The clock counts each second; a screen reader watching the line is not told each time.
  told=$(client watch "$program_pid" 3.5) || fail "the display line could not be watched"
  ((told == 0)) || fail "the display line's count was told $told times in 3.5 s"
  client press "$program_pid" '校对时间' || fail "the calibrate button could not be pressed"
  wait_for 20 find_box_once "$Confirmation" || fail "no confirmation box after the press action"
  close_box
  wait_for 10 one_set_time || fail "the press action set the time $(set_time_count) times"
  check_true_call "$(set_time_calls)"
  echo "PASS: the tree reads \"$line\" and four buttons; the press action set the time"
  ;;
keys)
  # The window takes the keyboard when it is shown.
  focused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]]; }
  wait_for 10 focused || fail "the window did not take the keyboard: $(xdotool getwindowfocus)"
  # Escape and a Return with nothing focused do nothing.
  xdotool key --clearmodifiers Escape Return
  sleep 1
  ! find_box_once "$Confirmation" || fail "a box came up without a focused button"
  (($(set_time_count) == 0)) || fail "the time was set without a focused button"
  # The first Tab is the calibrate button.
  xdotool key --clearmodifiers Tab Return
  wait_for 20 find_box_once "$Confirmation" || fail "no confirmation box after Tab and Return"
  close_box
  wait_for 10 one_set_time || fail "Tab and Return set the time $(set_time_count) times"
  check_true_call "$(set_time_calls)"
  # Four Tabs come round to it again, and Space presses it too.
  wait_for 10 focused || fail "the window did not get the keyboard back from the box"
  xdotool key --clearmodifiers Tab Tab Tab Tab space
  wait_for 20 find_box_once "$Confirmation" || fail "no confirmation box after four Tabs and Space"
  close_box
  two() { (($(set_time_count) == 2)); }
  wait_for 10 two || fail "four Tabs and Space set the time $(set_time_count) times in all"
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
  echo "PASS: Tab and Return, then four Tabs and Space, each set the time once"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
