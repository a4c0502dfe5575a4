# Steps shared by the end-to-end tests of the program against a slow or stalled clock
# service; sourced after tests/handling/e2e_lib.sh and start_mock_clock, not run.
# shellcheck shell=bash

readonly Confirmation='澜岫提示'
readonly NoAnswerText='系统时间服务未应答，无法确认系统时间是否已更改。'
readonly UnavailableText='系统时间服务不可用，系统时间未更改。'
readonly BusyText='系统时间服务正忙于上一次请求，系统时间未更改。请稍后再试。'

# The private bus daemon's process id: start_mock_clock starts it, then the mock.
bus_pid=${started[-2]}

# A stopped daemon takes no TERM: whatever happens, it runs again before the end.
resume_bus() { kill -CONT "$bus_pid" 2>/dev/null || true; }

# Gives the mock's SetTime the Python CODE to run when called.
mock_set_time() {
  dbus-send --system --print-reply --dest=org.freedesktop.timedate1 /org/freedesktop/timedate1 \
    org.freedesktop.DBus.Mock.AddMethod string:org.freedesktop.timedate1 string:SetTime \
    string:xbb string: "string:$1" >/dev/null || fail "the mock took no new SetTime"
}

# The SetTime calls the mock took, from its log, one line each:
# "SECONDS USEC RELATIVE INTERACTIVE", SECONDS being when it took the call on the system clock.
set_time_calls() {
  awk '$2 == "SetTime" && $3 != "raised:" { print $1, $3, $4, $5 }' "$work/clock.calls"
}

# check_true_call LINE: the call is relative and interactive, and what it sets the clock to is
# the system clock within 2 s; sets $offset_ms. The service tells the system clock's time, so
# that is the true time; a call that sent an absolute instant, or an offset taken late, misses.
check_true_call() {
  local seconds usec relative interactive
  read -r seconds usec relative interactive <<<"$1"
  [[ $relative == True ]] || fail "SetTime was not relative: $1"
  [[ $interactive == True ]] || fail "SetTime was not interactive: $1"
  offset_ms=$((usec / 1000))
  ((offset_ms >= -2000 && offset_ms <= 2000)) ||
    fail "SetTime would set the clock $offset_ms ms off the true time"
}

# box_says TEXT: the box last shown carries the program's title and says TEXT. What boxes show
# is written to $work/boxes by the build's box log, loaded into the program.
box_says() {
  local last
  last=$(tail -n1 "$work/boxes" 2>/dev/null || true)
  [[ $last == "$Caption"$'\t'"$1" ]] || fail "the box does not say \"$1\": ${last:-no box logged}"
}

# The time service tells the system clock's time in TZ. Shanghai's, unless its midnight is
# near: the display keeps its start-up date, so the test stays clear of a change of day.
pick_zone() {
  local hm
  hm=$(TZ=Asia/Shanghai date +%H%M)
  if ((10#$hm >= 2350 || 10#$hm < 10)); then export TZ=UTC; else export TZ=Asia/Shanghai; fi
}

# Starts the time service on the system clock and the program, and finds its window.
start_program_on_true_time() {
  "$service" start --port "$port" --dir "$work/service" >/dev/null ||
    fail "the time service did not start"
  start_xvfb
  setup_session
  # setup_session points the session bus nowhere; the system bus stays the private one.
  start_openbox
  # The box log goes in first; an AddressSanitizer build wants its runtime first of all.
  local asan preload
  asan=$(ldd "$Program" | awk '/libasan/ { print $3; exit }')
  preload="${asan:+$asan }${XIAOSHI_BOX_LOG_MODULE:?the box log is not known}"
  : >"$work/boxes"
  LD_PRELOAD=$preload XIAOSHI_BOX_LOG=$work/boxes start_program
  find_window
  # Clicks are ignored while the start-up requests are out.
  wait_for_startup_requests "$work/service/access.log"
}
