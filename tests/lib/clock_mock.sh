# The clock service of the end-to-end library: a system bus of the test's own with
# python3-dbusmock's timedated on it, and what the mock was asked. The machine's own clock
# service is never reachable from the program. Sourced, not run.
# shellcheck shell=bash
# shellcheck source=tests/lib/core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# A private system bus with the mock timedated on it, automatic synchronisation off; every call
# the mock takes is written to $work/clock.calls. The bus daemon's id is $system_bus_pid.
start_mock_clock() {
  cat >"$work/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:dir=$work</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
  dbus-daemon --config-file="$work/system-bus.conf" --nofork --print-address=1 \
    >"$work/system-bus.address" 2>"$work/system-bus.log" &
  system_bus_pid=$!
  started+=("$system_bus_pid")
  wait_for 20 test -s "$work/system-bus.address" || fail "the private system bus did not start"
  DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/system-bus.address")
  export DBUS_SYSTEM_BUS_ADDRESS
  : >"$work/clock.calls"
  /usr/bin/python3 -m dbusmock --system --template timedated --parameters '{"NTP": false}' \
    --logfile "$work/clock.calls" >"$work/mock.log" 2>&1 &
  started+=("$!")
  wait_for 30 mock_up || fail "the mock clock service did not start: $(cat "$work/mock.log")"
}

# mock_call METHOD ARGUMENTS...: a call to the mock, its reply on standard output.
mock_call() {
  dbus-send --system --print-reply --dest=org.freedesktop.timedate1 /org/freedesktop/timedate1 "$@"
}

mock_up() { mock_call org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; }

# A stopped bus daemon runs again.
resume_bus() { kill -CONT "$system_bus_pid" 2>/dev/null || true; }

# Gives the mock's SetTime the Python CODE to run when called.
mock_set_time() {
  mock_call org.freedesktop.DBus.Mock.AddMethod string:org.freedesktop.timedate1 string:SetTime \
    string:xbb string: "string:$1" >/dev/null || fail "the mock took no new SetTime"
}

# set_time_calls [MARK]: the SetTime calls the mock took, from its log, one line each:
# "SECONDS USEC RELATIVE INTERACTIVE", SECONDS being when it took the call on the system clock;
# with MARK (from clock_calls_mark), only those after it. ClearCalls does not empty the log.
set_time_calls() {
  awk -v from="${1:-0}" 'NR > from && $2 == "SetTime" && $3 != "raised:" { print $1, $3, $4, $5 }' \
    "$work/clock.calls"
}

# A mark in the mock's log: the calls after it are the ones set_time_calls MARK gives.
clock_calls_mark() { grep -c '' "$work/clock.calls" || true; }

# How many lines of the mock's log name SetTime: every call it saw, whatever became of it.
set_time_seen() { grep -c 'SetTime' "$work/clock.calls" || true; }

# check_true_call LINE: the call is relative and interactive, and what it sets the clock to is
# the system clock within 2 s; sets $offset_ms. The service tells the system clock's time, so
# that is the true time; a call that sent an absolute instant, or an offset taken late, misses.
check_true_call() {
  local usec relative interactive
  read -r _ usec relative interactive <<<"$1"
  [[ $relative == True ]] || fail "SetTime was not relative: $1"
  [[ $interactive == True ]] || fail "SetTime was not interactive: $1"
  offset_ms=$((usec / 1000))
  ((offset_ms >= -2000 && offset_ms <= 2000)) ||
    fail "SetTime would set the clock $offset_ms ms off the true time"
}
