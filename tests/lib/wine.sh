# The end-to-end library for the Windows program under Wine: tests/lib/e2e.sh with the program
# run through tests/backends/win32/wine-run, its windows found by their caption, and the file
# the recording clock writes. Sourced, not run.
#
# Before sourcing: Program (the .exe), WineRun (tests/backends/win32/wine-run), TimeService
# (tools/time-service), Base (the build's TimeServiceBase); then enter_wine_test.
# shellcheck shell=bash
# shellcheck source=tests/lib/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

# enter_wine_test ARGS...: called with the script's own arguments. The test runs in a network
# namespace of its own where it can, so the time service can take the port that the build's
# TimeServiceBase names; then its work folder, where the test build's clock writes the instant
# it would set, as Wine names the file: $clock_record.
enter_wine_test() {
  enter_own_network "no network namespace here; the service shares this machine's loopback" "$@"
  base_port "${Base:?TimeServiceBase is not known}"
  make_work e2e
  clock_record=$work/clock.txt
  XIAOSHI_CLOCK_RECORD=$(windows_path "$clock_record")
  export XIAOSHI_CLOCK_RECORD
}

# A path as the Windows side names it: Wine shows the whole file system as Z:.
windows_path() { echo "Z:${1//\//\\}"; }

# start_program [ARGUMENTS...]: the program under Wine in a private prefix, given ARGUMENTS;
# $program_pid is wine-run's id.
# shellcheck disable=SC2120 # the scripts give the ARGUMENTS
start_program() {
  setup_session
  "${WineRun:?wine-run is not known}" "${Program:?the program is not known}" "$@" \
    >"$work/program.log" 2>&1 &
  program_pid=$!
  started+=("$program_pid")
}

# Wine's windows carry the id of Wine's process, not of the runner, so the caption finds them;
# the display is this test's own.
windows_named() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

# The main window: the only one of the caption that is 325 px wide.
find_window_once() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window showed"
  local id
  window=''
  for id in $(windows_named "$Caption"); do
    if xwininfo -id "$id" | grep -q 'Width: 325$'; then
      window=$id
      return 0
    fi
  done
  return 1
}

# box_keys KEYS: sent to the box $box once it has the focus.
box_keys() {
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  xdotool key --window "$box" "$1"
}

# The tray tests' desktop: the X server with trayer's notification area, and the service at
# the instant they all show.
start_tray_desktop() {
  start_xvfb
  start_trayer
  start_service 2026-12-18 09:05:07
}
