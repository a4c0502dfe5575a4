# Shared steps for the reliability scripts: a private X server, a private system
# bus with the mock clock service, the program and its windows. Sourced, not run.
# Every helper process is started here and ended by its own id on exit.

set -euo pipefail

here_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../lib/e2e_session.sh
source "$here_lib/../lib/e2e_session.sh"

# Sourced with the script's own arguments still in place: the script runs again with them in a
# network namespace of its own, where the time service's fixed port is ours alone; without one
# the test's lock has to do. Entered before the work folder is made.
enter_own_network "no network namespace here; the time service port is shared" "$@"

readonly Caption='澜岫时间校对器'
readonly ConfirmTitle='澜岫提示'

work=$(mktemp -d "${TMPDIR:-/tmp}/xiaoshi-rel.XXXXXX")
started=()

cleanup() {
  end_started
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# fault_server_port BASE: sets $port. The fault server listens on 127.0.0.1 only,
# so the build's address must name it with a port; any other skips the test (77).
fault_server_port() {
  if [[ $1 =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
    port=${BASH_REMATCH[1]}
  else
    echo "SKIP: TimeServiceBase $1 is not http://127.0.0.1:PORT"
    exit 77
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

# The fault server: the test time service with one fault (and its further options) on $port;
# every request it takes goes to $work/requests.
server_pid=''
start_server() {
  rm -f "$work/ready"
  : >"$work/requests"
  python3 "$here_lib/../lib/test_time_service.py" --mode "fault-$1" "${@:2}" --port "$port" \
    --ready "$work/ready" --log "$work/requests" >"$work/server.log" 2>&1 &
  server_pid=$!
  started+=($server_pid)
  wait_for 10 test -s "$work/ready" || fail "the fault server did not start: $(cat "$work/server.log")"
}

stop_server() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=''
  fi
}

# How many requests the fault server took, and how many of its answers are over.
requests_taken() { grep -c '^GET ' "$work/requests" || true; }
answers_ended() { grep -c '^END ' "$work/requests" || true; }

# The display line's area of the main window: the display line's box.
shoot_line() {
  import -window "$window" -crop 201x41+32+32 +repage "$1" 2>/dev/null
}

same_image() {
  [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]
}

box_window() {
  local title=$1 w
  for w in $(windows_named "$title"); do
    [[ $w == "$window" ]] || { echo "$w"; return; }
  done
}

box_shown() { box=$(box_window "$1"); [[ -n $box ]]; }

window_at() { [[ $(window_position "$window") == "$1 $2" ]]; }

# ping_until FILE LOG: pings the main window as a window manager does, one second at a time,
# until FILE exists; each second's summary goes to LOG, and "unanswered" for a second in
# which a ping was not answered within 100 ms. Run in the background.
ping_until() {
  local flag=$1 log=$2
  : >"$log"
  until [[ -e $flag ]]; do
    window_answers "$window" 1 >>"$log" 2>/dev/null || echo unanswered >>"$log"
  done
}

# ping_summary LOG: "PINGS SLOWEST_MS UNANSWERED_SECONDS" over a ping_until log.
ping_summary() {
  awk '/^pings/ { n += $2; if ($6 > s) s = $6 } /^unanswered/ { u++ }
    END { printf "%d %d %d\n", n, s, u }' "$1"
}
