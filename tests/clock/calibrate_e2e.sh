#!/usr/bin/env bash
# End to end: a click on the calibrate picture writes the display clock's time through a mock
# timedated on a private system bus and confirms it; with the time service gone, the failure box
# and no write.
#
#   calibrate_e2e.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
#
# The program reads no setting at run time, so the service is started where the build's
# TimeServiceBase points, in a network namespace of the test's own where it can. The system bus
# is a dbus-daemon of the test's own: the machine's clock is never reached.
set -euo pipefail

# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_service_test "$@"
make_work e2e

# Beijing's today at 12:34:56, within a day of the true time, so no large correction is asked
# about; in seconds since the epoch.
ServedDate=$(TZ=Asia/Shanghai date +%F)
ServedInstant=$(TZ=Asia/Shanghai date -d "$ServedDate 12:34:56" +%s)
readonly ServedDate ServedInstant
export TZ=Asia/Shanghai

# The private system bus, before anything could reach the machine's own.
start_mock_clock

start_service "$ServedDate" 12:34:56

start_xvfb
setup_session
# setup_session points the session bus nowhere; the system bus stays the private one.
start_openbox
started_at=$(date +%s)
start_program
find_window
# Clicks are ignored while the start-up requests are out.
wait_for_startup_requests "$work/service/access.log"

# "X Y W H" of a window on the screen.
geometry_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

# Away from the middle of the screen, so a box there would be told from one over the window.
xdotool windowmove --sync "$window" 800 750 || true
wait_for 10 window_at 800 750 || fail "the window did not move to 800 750: $(window_position)"

# The calibrate picture is at window pixels (272, 28) to (311, 67).
click_window 292 48
wait_for 20 find_box_once "$Confirmation" || fail "no confirmation box after the click"
clicked_at=$(date +%s)
# The box opens over the program's window, not in the middle of the screen (640 512):
# the two middles lie close, give or take the window manager's frame around the box.
read -r bx by bw bh <<<"$(geometry_of "$box")"
read -r wx wy ww wh <<<"$(geometry_of "$window")"
dx=$((bx + bw / 2 - wx - ww / 2)) dy=$((by + bh / 2 - wy - wh / 2))
((dx * dx + dy * dy <= 60 * 60)) ||
  fail "the box at $bx $by ${bw}x$bh is not over the window at $wx $wy ${ww}x$wh"
close_box

mapfile -t calls < <(set_time_calls)
[ "${#calls[@]}" -eq 1 ] || fail "expected one SetTime, the mock saw ${#calls[@]}: ${calls[*]}"
read -r seconds usec relative interactive <<<"${calls[0]}"
[ "$relative" = True ] || fail "SetTime was not relative"
[ "$interactive" = True ] || fail "SetTime was not interactive"
# An offset from the system clock when the mock took it; the instant it sets lies inside the
# second the display shows.
written=$(awk -v s="$seconds" -v u="$usec" \
  'BEGIN { printf "%.0f", int((s * 1000000 + u) / 1000000) }')
# The display clock started at the served time and counted the seconds since.
latest=$((ServedInstant + clicked_at - started_at + 1))
(( written >= ServedInstant && written <= latest )) ||
  fail "SetTime wrote $written, not between $ServedInstant and $latest"

# With the service gone, the failure box carries the application's title, and nothing is written.
stop_service
click_window 292 48
wait_for 30 find_box_once "$Caption" || fail "no failure box with the service stopped"
close_box
mapfile -t calls < <(set_time_calls)
[ "${#calls[@]}" -eq 1 ] || fail "a failed calibration wrote the clock: ${calls[*]}"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"

echo "PASS: the click wrote $written through SetTime and confirmed it; the failure box wrote nothing"
