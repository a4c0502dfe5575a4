# A private session bus for the end-to-end library, and a bus's own word on who owns a name.
# Sourced, not run.
# shellcheck shell=bash
# shellcheck source=tests/lib/core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# A session bus of the test's own, its address in $DBUS_SESSION_BUS_ADDRESS; its daemon's id is
# $session_bus_pid.
start_session_bus() {
  dbus-daemon --session --nofork --address="unix:path=$work/session-bus" --print-address=1 \
    >"$work/session-bus.address" 2>"$work/session-bus.log" &
  session_bus_pid=$!
  started+=("$session_bus_pid")
  wait_for 20 test -s "$work/session-bus.address" || fail "the session bus did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session-bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

# bus_name_owned --session|--system NAME: whether NAME has an owner on that bus, asked of the
# bus itself (a call to the name could have the bus start a service for it). At most 5 s, so a
# stopped bus daemon makes it fail rather than hang.
bus_name_owned() {
  timeout 5 dbus-send "$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q 'boolean true'
}
