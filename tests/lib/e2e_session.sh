# Set-up shared by the end-to-end test scripts: a network of the test's own, the service port,
# polling, the helper processes' end, a private X server and a mock clock service on a private
# system bus. Sourced, not run: it only defines functions, so a script may source it first.
# shellcheck shell=bash

# enter_own_network NOTE ARGS...: runs the calling script again with ARGS in a network namespace
# of its own, so the build's fixed service port is surely free and no other test's program can
# reach this test's service. Where none can be made, says NOTE (if any) and goes on here.
enter_own_network() {
  local note=$1 ns
  shift
  if [[ -z ${XIAOSHI_TEST_NETNS:-} ]]; then
    if [[ $(id -u) -eq 0 ]]; then ns=(unshare --net); else ns=(unshare --map-root-user --net); fi
    if "${ns[@]}" true 2>/dev/null; then
      XIAOSHI_TEST_NETNS=1 exec "${ns[@]}" "$0" "$@"
    fi
    [[ -z $note ]] || echo "note: $note" >&2
  else
    ip link set lo up
  fi
}

# base_port BASE: sets $port to the port of the build's TimeServiceBase. The test can start
# a service only at a plain http address on this machine; for any other it is skipped (77).
base_port() {
  if [[ $1 =~ ^http://(127\.0\.0\.1|localhost)(:([0-9]+))?$ ]]; then
    port=${BASH_REMATCH[3]:-80}
  else
    echo "SKIP: TimeServiceBase $1 is not a plain http address on this machine"
    exit 77
  fi
}

# enter_service_test ARGS...: the start of a script that runs the real program against a
# service at the build's TimeServiceBase, called with the script's own arguments PROGRAM
# TIME_SERVICE_BASE TIME_SERVICE_TOOL. Sets $Program, $base, $service and $port, then goes
# into a network of the test's own.
enter_service_test() {
  [[ $# -eq 3 ]] || {
    echo "usage: $0 PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL" >&2
    exit 2
  }
  Program=$1
  base=$2
  service=$3
  base_port "$base"
  enter_own_network "no network namespace here; the service shares this machine's loopback" "$@"
}

# Milliseconds since the epoch.
now_ms() {
  local t=${EPOCHREALTIME/./}
  echo $((t / 1000))
}

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds or the time is up.
wait_for() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.05
  done
}

# Ends the helper processes in $started by their own ids, the last started first.
end_started() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
  for i in "${started[@]}"; do
    wait "$i" 2>/dev/null || true
  done
}

# A private X server on a free display, in $work, with any further Xvfb options given; its
# id goes to $started. The caller's fail says why when it does not come up. The screen is
# 1280x1024 unless $xvfb_screen says otherwise.
# Under heavy load the server may die at once ("XKB: Failed to compile keymap"): it is
# started again, three times at the most.
start_xvfb() {
  local fd_file=$work/display tries pid
  for ((tries = 0; tries < 3; tries++)); do
    : >"$fd_file"
    Xvfb -displayfd 3 "$@" -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp -noreset 3>"$fd_file" \
      2>"$work/xvfb.log" &
    pid=$!
    wait_for 20 xvfb_up_or_gone "$pid" "$fd_file"
    if [ -s "$fd_file" ]; then
      started+=($pid)
      break
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -s "$fd_file" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$fd_file")"
  wait_for 10 xdpyinfo_ok || fail "Xvfb does not answer on $DISPLAY"
}

xdpyinfo_ok() { xwininfo -root >/dev/null 2>&1; }
# Whether the server PID has named its display in FILE, or has ended.
xvfb_up_or_gone() { [ -s "$2" ] || ! kill -0 "$1" 2>/dev/null; }

# A system bus of the test's own with python3-dbusmock's timedated on it, automatic
# synchronisation off; every call it takes is written to $work/clock.calls.
# The real clock service is never reachable from the program.
start_mock_clock() {
  cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:dir=$work</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
  dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.address" \
    2>"$work/bus.log" &
  started+=($!)
  wait_for 20 test -s "$work/bus.address" || fail "the private system bus did not start"
  export DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/bus.address")
  : >"$work/clock.calls"
  /usr/bin/python3 -m dbusmock --system --template timedated --parameters '{"NTP": false}' \
    --logfile "$work/clock.calls" >"$work/mock.log" 2>&1 &
  started+=($!)
  wait_for 30 mock_up || fail "the mock clock service did not start: $(cat "$work/mock.log")"
}

# bus_name_owned --session|--system NAME: whether NAME has an owner on that bus, asked of the
# bus itself (a call to the name could have the bus start a service for it). At most 5 s, so a
# stopped bus daemon makes it fail rather than hang.
bus_name_owned() {
  timeout 5 dbus-send "$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q 'boolean true'
}

mock_up() {
  dbus-send --system --print-reply --dest=org.freedesktop.timedate1 /org/freedesktop/timedate1 \
    org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

# window_answers WINDOW SECONDS [LIMIT_MS]: pings WINDOW as a window manager does, every 100 ms
# for SECONDS, and succeeds when every ping was answered within LIMIT_MS. Its summary line, with
# the slowest answer, goes to standard output. The default limit, 250 ms, is well above what an
# answering window takes (a few ms) and far below a freeze; it leaves room for a loaded machine
# running the sanitizer build. The tool is $XIAOSHI_XPING (the build's xiaoshi_xping).
window_answers() {
  local limit=${3:-250}
  "${XIAOSHI_XPING:?the ping tool is not known}" "$1" "$2" "$limit"
}
