#!/usr/bin/env bash
# End to end: the window read and worked through AT-SPI, as a screen reader does, and from the
# keyboard alone. Either way the calibrate button asks the mock clock service to set the time.
# The mark mode takes screenshots of the focus mark on each of the four stops, and of the window
# without the keyboard, which must be the window's own pixels. The busy mode's service answers
# late: while the start-up and a calibration wait, the pointer over the window is the busy one
# and a screen reader hears the window is busy.
#
#   XIAOSHI_ACCESS_MODE=tree|keys|mark|busy accessibility_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
#
# The system bus is a dbus-daemon of the test's own with a mock timedated: the machine's clock
# is never reached. The session bus and the accessibility bus are the test's own too.
set -euo pipefail

mode=${XIAOSHI_ACCESS_MODE:?tree or keys}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/e2e.sh
source "$here/../lib/e2e.sh"
enter_service_test "$@"
make_work e2e
start_mock_clock

client() { /usr/bin/python3 "$here/atspi_client.py" "$@"; }
set_time_count() { set_time_calls | grep -c . || true; }
one_set_time() { (($(set_time_count) == 1)); }

# The busy mode: "NAME DIGEST" of the pointer shown over the display line (a busy pointer
# may be animated: its digest changes from one reading to the next), and whether a screen
# reader hears the window is busy.
pointer_over_line() {
  pointer_to_window "$1" 50
  /usr/bin/python3 "$here/../handling/pointer_image.py"
}
window_busy() { [[ $(client busy "$program_pid") == "$1" ]]; }
any_box() { find_box_once "$Confirmation" || find_box_once "$Caption"; }
busy_through_startup() {
  wait_for 10 window_busy 1 || fail "a screen reader did not hear the start-up is busy"
  startup_pointer=$(pointer_over_line 100)
  [[ -z $(cat "$work/service/access.log" 2>/dev/null) ]] || fail "the start-up was answered too soon"
}

# A session bus of the test's own, and the accessibility bus launched on it.
accessibility_bus() {
  start_session_bus
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
  started+=("$!")
  wait_for 20 bus_name_owned --session org.a11y.Bus || fail "the accessibility bus did not start"
}

# Each answer 3 s late in the busy mode, at Beijing's today so the calibration asks nothing.
if [[ $mode == busy ]]; then
  start_service "$(TZ=Asia/Shanghai date +%F)" 09:05:07 3
else
  start_service
fi
start_xvfb
setup_session
accessibility_bus
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_openbox
start_program
# Found as soon as it shows, while the start-up still waits (find_window would wait it out).
wait_for 30 find_window_once || fail "the window did not show"
[[ $mode != busy ]] || busy_through_startup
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
  # The first Tab is the calibrate button, and a screen reader hears it has the focus.
  [[ -z $(client focused "$program_pid") ]] || fail "an element had the focus before Tab"
  xdotool key --clearmodifiers Tab
  on_calibrate() { [[ $(client focused "$program_pid") == 校对时间 ]]; }
  wait_for 10 on_calibrate || fail "after Tab the focus is on \"$(client focused "$program_pid")\""
  xdotool key --clearmodifiers Return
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
mark)
  # XIAOSHI_SHOT_DIR, when set, keeps the screenshots as PNG.
  keep=${XIAOSHI_SHOT_DIR:-}
  focused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]]; }
  wait_for 10 focused || fail "the window did not take the keyboard"
  # Let the first paint land before the first picture is taken.
  sleep 1
  read -r x y <<<"$(window_position)"
  shot() {
    sleep 0.5
    import -window root -crop "325x73+$x+$y" +repage -depth 8 "ppm:$work/$1.ppm" ||
      fail "no screenshot $1"
    [[ -z $keep ]] || import -window root -crop "325x73+$x+$y" +repage "png:$keep/$1.png"
  }
  compare() { "$here/focus_mark.py" "$@" || fail "the screenshot $3 is not as it should be"; }
  shot plain
  # Black outside white, inside each picture's frame; white on the link's box.
  xdotool key --clearmodifiers Tab
  shot calibrate
  compare mark "$work/plain.ppm" "$work/calibrate.ppm" 273 29 38 38 000000 274 30 36 36 ffffff
  xdotool key --clearmodifiers Tab
  shot link
  compare mark "$work/plain.ppm" "$work/link.ppm" 241 5 25 17 ffffff
  xdotool key --clearmodifiers Tab
  shot minimise
  compare mark "$work/plain.ppm" "$work/minimise.ppm" 274 2 15 15 000000 275 3 13 13 ffffff
  xdotool key --clearmodifiers Tab
  shot close
  compare mark "$work/plain.ppm" "$work/close.ppm" 298 2 15 15 000000 299 3 13 13 ffffff
  # Without the keyboard the window is its own again; it keeps its place for when it returns.
  # Another program's window takes it: x11-utils' xmessage, away from ours.
  xmessage -geometry +600+600 -name other 'another window' &
  started+=("$!")
  other_shown() { other=$(xdotool search --onlyvisible --classname '^other$' | head -n1) && [[ -n $other ]]; }
  wait_for 10 other_shown || fail "the other window did not show"
  xdotool windowactivate --sync "$other" 2>/dev/null || xdotool windowfocus --sync "$other"
  unfocused() { ! focused; }
  wait_for 10 unfocused || fail "the window kept the keyboard"
  shot away
  compare same "$work/plain.ppm" "$work/away.ppm"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  wait_for 10 focused || fail "the window did not get the keyboard back"
  # Shift+Tab goes back from the close button it kept.
  xdotool key --clearmodifiers shift+Tab
  shot back
  compare mark "$work/plain.ppm" "$work/back.ppm" 274 2 15 15 000000 275 3 13 13 ffffff
  echo "PASS: the mark on each stop, none without the keyboard, Shift+Tab back to minimise"
  ;;
busy)
  wait_for 10 window_busy 0 || fail "the window is still busy after the start-up"
  arrow=$(pointer_over_line 110)
  [[ $arrow != "$startup_pointer" ]] || fail "the arrow while the start-up waited: $arrow"
  click_window 292 48 # Image3, the calibrate button: two answers, 3 s each
  wait_for 5 window_busy 1 || fail "a screen reader did not hear the calibration is busy"
  busy_pointer=$(pointer_over_line 100)
  [[ $busy_pointer != "$arrow" ]] || fail "the arrow while the calibration waits: $arrow"
  [[ $(client line "$program_pid") == 北京时间：* ]] || fail "the calibration changed the display line"
  # Whichever box ends it (answers this late may be too loose to write), it is the end.
  wait_for 20 any_box || fail "no box after the calibration"
  close_box
  wait_for 10 window_busy 0 || fail "the window is still busy after the calibration"
  [[ $(pointer_over_line 110) == "$arrow" ]] || fail "the pointer stayed busy after the calibration"
  echo "PASS: busy ($startup_pointer, $busy_pointer) while the start-up and the calibration waited, then $arrow"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
