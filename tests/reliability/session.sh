# Shared steps for the reliability scripts: a private X server, a private system
# bus with the mock clock service, the program and its windows. Sourced, not run.
# Every helper process is started here and ended by its own id on exit.

set -euo pipefail

readonly Caption='澜岫时间校对器'
readonly ConfirmTitle='澜岫提示'

work=$(mktemp -d "${TMPDIR:-/tmp}/xiaoshi-rel.XXXXXX")
started=()

cleanup() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
  for i in "${started[@]}"; do
    wait "$i" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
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

# Runs the rest of the script in a network namespace of its own, so the time
# service's fixed port is ours alone; without one the test's lock has to do.
enter_private_network() {
  if [[ -z ${XIAOSHI_REL_NETNS:-} ]]; then
    local ns
    if [[ $(id -u) -eq 0 ]]; then ns=(unshare --net); else ns=(unshare --map-root-user --net); fi
    if "${ns[@]}" true 2>/dev/null; then
      rm -rf "$work"
      trap - EXIT
      XIAOSHI_REL_NETNS=1 exec "${ns[@]}" "$0" "$@"
    fi
    echo "note: no network namespace here; the time service port is shared" >&2
  else
    ip link set lo up 2>/dev/null || true
  fi
}

# The program runs with no session bus, private runtime and home folders, on X11.
setup_session() {
  # A bus address that names no socket, so no bus is started that outlives the test.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR=$work/run HOME=$work/home
  mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  export no_proxy=127.0.0.1
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
}

start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  started+=($!)
  wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  wait_for 10 xwininfo_root || fail "Xvfb does not answer on $DISPLAY"
}

xwininfo_root() { xwininfo -root >/dev/null 2>&1; }

# A system bus of our own with python3-dbusmock's timedated on it, automatic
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
  wait_for 10 test -s "$work/bus.address" || fail "the private bus did not start"
  export DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/bus.address")
  : >"$work/clock.calls"
  /usr/bin/python3 -m dbusmock --system --template timedated --parameters '{"NTP": false}' \
    --logfile "$work/clock.calls" >"$work/mock.log" 2>&1 &
  started+=($!)
  wait_for 20 mock_up || fail "the mock clock service did not start: $(cat "$work/mock.log")"
}

mock_up() {
  dbus-send --system --print-reply --dest=org.freedesktop.timedate1 /org/freedesktop/timedate1 \
    org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

set_time_calls() { grep -c 'SetTime' "$work/clock.calls" || true; }

# Starts the program; $program_pid is its process id.
start_program() {
  "$Program" >"$work/program.log" 2>&1 &
  program_pid=$!
  started+=($program_pid)
}

stop_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
}

# The visible windows of the program with exactly this title (--all: both
# conditions, not either).
windows_named() {
  xdotool search --all --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null || true
}

# Sets $window to the main window once it shows (the first of that title).
main_window_shown() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
  window=$(windows_named "$Caption" | head -n1)
  [[ -n $window ]]
}

window_position() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    END { print x, y }'
}

# Moves the pointer to a screen pixel. A synchronous move to where the pointer
# already is would wait for a motion that never comes.
pointer_to() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  [[ $X == "$1" && $Y == "$2" ]] || xdotool mousemove --sync "$1" "$2"
}

# Clicks a pixel of the main window.
click_window() {
  local wx wy
  read -r wx wy <<<"$(window_position "$window")"
  pointer_to $((wx + $1)) $((wy + $2))
  xdotool click 1
}

# Closes a message box with its OK button's key; a box that has only just
# mapped may miss the first key, so it is pressed again until the box is gone.
close_box() {
  local box_id=$1 title=$2 _try
  for _try in $(seq 1 40); do
    xdotool windowfocus --sync "$box_id" 2>/dev/null || true
    xdotool key Return 2>/dev/null || true
    for _ in 1 2 3 4 5; do
      box_closed "$title" && return 0
      sleep 0.05
    done
  done
  return 1
}

box_closed() {
  local w
  for w in $(windows_named "$1"); do
    [[ $w == "${window:-}" ]] || return 1
  done
}
