# Shared steps for the end-to-end tests of the Windows program under Wine; sourced, not run.
# Each test runs in a network namespace of its own where it can, so the time service can take
# the port that the build's TimeServiceBase names; the X server, the tray, the service and the
# program are started here and ended by their own ids when the test exits.
#
# Before sourcing: Program (the .exe), WineRun (tests/backends/win32/wine-run), TimeService
# (tools/time-service), Base (the build's TimeServiceBase).

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../lib/e2e_session.sh
source "$here/../../lib/e2e_session.sh"
enter_own_network "no network namespace here; the service shares this machine's loopback" "$@"

# shellcheck source=../../handling/e2e_lib.sh
source "$here/../../handling/e2e_lib.sh"

base_port "$Base"
service_port=$port

# A private X server. In a network namespace of its own a server cannot see the sockets of
# the others, so -displayfd could hand two tests the same display number; the lock files in
# /tmp are shared, so a number is ours once the lock there names our server. The screen is
# 1280x1024 unless $xvfb_screen says otherwise.
start_xvfb() {
  local tries n pid i
  for ((tries = 0; tries < 50; tries++)); do
    n=$((400 + RANDOM % 400))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    pid=$!
    export DISPLAY=":$n"
    # Up within 20 s, or gone at once when another server took the number first.
    for ((i = 0; i < 400; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      if [[ $({ tr -d ' ' <"/tmp/.X$n-lock"; } 2>/dev/null) == "$pid" ]] && xdpyinfo_ok; then
        started+=($pid)
        return 0
      fi
      sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  fail "Xvfb did not start"
}

# The time service with fixed answers: start_service DATE TIME [DELAY], each answer DELAY
# seconds after its request when given.
start_service() {
  "$TimeService" start --dir "$work/service" --port "$service_port" --date "$1" --time "$2" \
    ${3:+--delay "$3"} >"$work/service.out" 2>&1 ||
    fail "the time service did not start: $(cat "$work/service.out")"
  service_up=1
}

stop_service() {
  [[ -n ${service_up:-} ]] && "$TimeService" stop --dir "$work/service" >/dev/null 2>&1 || true
  service_up=''
}

# "METHOD PATH STATUS" lines, one a request.
service_requests() { cat "$work/service/access.log" 2>/dev/null || true; }
# What find_window waits on (tests/handling/e2e_lib.sh): this service's access log.
startup_request_log() {
  [[ -n ${service_up:-} ]] && echo "$work/service/access.log"
}

# The record the test build's clock writes instead of setting the clock,
# as Wine names the file.
clock_record=$work/clock.txt
export XIAOSHI_CLOCK_RECORD="Z:${clock_record//\//\\}"

# Runs the program under Wine in a private prefix; $program_pid is wine-run's id.
start_program() {
  setup_session
  "$WineRun" "$Program" >"$work/program.log" 2>&1 &
  program_pid=$!
  started+=($program_pid)
}

# The main window: the only one of the caption that is 325 px wide. Wine's
# windows carry the id of Wine's process, not of the runner, so the caption
# finds them; the display is this test's own.
find_window_once() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window showed"
  local id
  window=''
  for id in $(xdotool search --onlyvisible --name "^${Caption}\$" 2>/dev/null); do
    if xwininfo -id "$id" | grep -q 'Width: 325$'; then
      window=$id
      return 0
    fi
  done
  return 1
}

# A shown window titled $1 other than the main one: sets $box.
find_box_once() {
  local id
  box=''
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [[ $id == "${window:-}" ]] && continue
    box=$id
    return 0
  done
  return 1
}

# Waits for a message box titled $1: sets $box.
find_box() {
  wait_for 30 find_box_once "$1" || fail "no box titled $1"
}

no_box() { ! find_box_once "$1"; }

# Closes a message box with its OK button (the Return key).
close_box() {
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  xdotool key --window "$box" Return
  wait_for 10 no_box "$1" || fail "the box titled $1 did not close"
}

# A path as the Windows side names it: Wine shows the whole file system as Z:.
windows_path() { echo "Z:${1//\//\\}"; }

trap 'stop_service; cleanup' EXIT
