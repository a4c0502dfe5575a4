#!/usr/bin/env bash
# End to end: at start-up the real program asks the time service four times, date, time, date, time.
#
#   four_requests.sh PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL
#
# The program reads no setting at run time, so the service is started where the build's
# TimeServiceBase points. The test runs in a network namespace of its own where it can: there
# the port is surely free, and no other test's program can reach this service and add requests.
set -euo pipefail

[ $# -eq 3 ] || {
  echo "usage: $0 PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL" >&2
  exit 2
}
program=$1
base=$2
service=$3

if [[ $base =~ ^http://(127\.0\.0\.1|localhost)(:([0-9]+))?$ ]]; then
  port=${BASH_REMATCH[3]:-80}
else
  echo "SKIP: TimeServiceBase $base is not a plain http address on this machine"
  exit 77
fi

if [ -z "${XIAOSHI_TEST_NETNS:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare --net); else ns=(unshare --map-root-user --net); fi
  if "${ns[@]}" true 2>/dev/null; then
    XIAOSHI_TEST_NETNS=1 exec "${ns[@]}" "$0" "$@"
  fi
  echo "note: no network namespace here; the service shares this machine's loopback" >&2
else
  ip link set lo up
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/xiaoshi-four.XXXXXX")
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  "$service" stop --dir "$work/service" || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work/service/access.log" "$work/program.log"; do
    if [ -s "$log" ]; then
      echo "--- $log" >&2
      cat "$log" >&2
    fi
  done
  exit 1
}

# wait_for TENTHS COMMAND...: polls COMMAND until it succeeds or the time is up.
wait_for() {
  local tries=$1
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

"$service" start --port "$port" --dir "$work/service" >/dev/null || fail "the time service did not start"
log=$work/service/access.log

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
started+=($!)
wait_for 200 test -s "$work/display" || fail "Xvfb did not start"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

# A bus address that names no socket: with none at all, the D-Bus library
# would start a bus of its own for the display, which outlives the test.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
export QT_QPA_PLATFORM=xcb
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
started=("$program_pid" "${started[@]}")

four_seen() { [ -f "$log" ] && [ "$(wc -l <"$log")" -ge 4 ]; }
wait_for 300 four_seen || fail "the program did not make four requests"
# Any request beyond the four would come now; then the program has had its chance.
sleep 2
kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true

expected='GET /time/date.asp 200
GET /time/time.asp 200
GET /time/date.asp 200
GET /time/time.asp 200'
[ "$(cat "$log")" = "$expected" ] || fail "the requests were not date, time, date, time"
echo "PASS: date, time, date, time"
