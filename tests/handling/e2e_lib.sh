# Shared steps for the end-to-end tests of the real program under Xvfb; sourced, not run.
# Every helper process is started here and ended by its own id when the test exits.

set -euo pipefail

here_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../lib/e2e_session.sh
source "$here_lib/../lib/e2e_session.sh"

# The program asks the time service at the build's fixed address. Each test runs
# in a network namespace of its own where it can, so its program reaches only
# the service this test starts, and never another test's.
enter_own_network "no network namespace here; the time service is not started" "$@"

readonly Caption='澜岫时间校对器'

work=$(mktemp -d "${TMPDIR:-/tmp}/xiaoshi-e2e.XXXXXX")
started=()

cleanup() {
  end_started
  if [[ -n ${service_started:-} ]]; then
    "$XIAOSHI_TIME_SERVICE_TOOL" stop --dir "$work/service" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log "$work"/*.err; do
    [[ -s $log && $log != "$work/program.log" ]] || continue
    echo "--- $(basename "$log")" >&2
    tail -n 20 "$log" >&2
  done
  if [[ -s $work/program.log ]]; then
    echo "--- program output" >&2
    cat "$work/program.log" >&2
  fi
  exit 1
}

# The session around the program: no session bus, so Qt finds no
# StatusNotifier host and uses the XEmbed tray; private runtime and home dirs.
# The bus address names a socket that does not exist: with none at all, the
# D-Bus library would start a bus of its own for the display, which outlives
# the test.
setup_session() {
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY BROWSER DEFAULT_BROWSER
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR=$work/run
  export HOME=$work/home
  mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# The desktop most handling tests run on: the session, a stand-in browser and a
# private X server; with --wm, openbox manages the windows.
start_desktop() {
  setup_session
  fake_browser
  start_xvfb
  [[ ${1:-} != --wm ]] || start_openbox
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  started+=($!)
  wait_for 20 wm_running || fail "openbox did not start"
}

# The trayer panel's window id, empty until it is there.
panel_window() {
  xwininfo -root -tree 2>/dev/null | awk '/\("panel" "trayer"\)/ { print $1; exit }'
}

panel_up() { [[ -n $(panel_window) ]]; }

# Starts the panel; $trayer_pid is its process id.
start_trayer() {
  trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 30 \
    --SetDockType true --expand false >"$work/trayer.log" 2>&1 &
  trayer_pid=$!
  started+=($trayer_pid)
  wait_for 20 panel_up || fail "trayer did not start"
}

# The time service at the build's address, inside this test's own network:
# XIAOSHI_TIME_SERVICE_BASE and XIAOSHI_TIME_SERVICE_TOOL say where and with what.
start_time_service() {
  [[ -z ${service_tried:-} ]] || return 0
  service_tried=1
  [[ -n ${XIAOSHI_TEST_NETNS:-} && -n ${XIAOSHI_TIME_SERVICE_TOOL:-} ]] || return 0
  local base=${XIAOSHI_TIME_SERVICE_BASE:-} port
  if [[ $base =~ ^http://(127\.0\.0\.1|localhost)(:([0-9]+))?$ ]]; then
    port=${BASH_REMATCH[3]:-80}
  else
    echo "note: the time service at $base is not one this test can start" >&2
    return 0
  fi
  "$XIAOSHI_TIME_SERVICE_TOOL" start --port "$port" --dir "$work/service" >/dev/null ||
    fail "the time service did not start"
  service_started=1
}

# Starts the program; $program_pid is its process id.
start_program() {
  start_time_service
  "$Program" >"$work/program.log" 2>&1 &
  program_pid=$!
  started+=($program_pid)
}

# The program's main window, shown: sets $window.
# The window shows before its start-up requests are answered, and presses on the window's
# buttons are ignored while they are out: the test goes on once the service it started has
# taken the four start-up requests (or at once when it started none).
find_window() {
  window=''
  wait_for 30 find_window_once || fail "the window did not show"
  wait_for 60 startup_requests_done || fail "the start-up requests did not arrive"
}

# wait_for_startup_requests LOG: waits until the service whose access log is LOG has taken the
# four start-up requests, for a test that started its service itself.
wait_for_startup_requests() {
  local log=$1
  wait_for 60 log_has_startup_requests || fail "the start-up requests did not arrive"
}

startup_requests_done() {
  local log
  log=$(startup_request_log) || return 0
  log_has_startup_requests
}

# Whether the access log $log holds the four start-up requests; a moment more for the answers.
log_has_startup_requests() { [[ -f $log ]] && (($(grep -c . "$log") >= 4)) && sleep 0.3; }

# The access log of the service this test started; fails when it started none.
startup_request_log() {
  [[ -n ${service_started:-} ]] && echo "$work/service/access.log"
}

find_window_once() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window showed"
  window=$(xdotool search --onlyvisible --pid "$program_pid" --name "^${Caption}\$" 2>/dev/null |
    head -n1) || true
  [[ -n $window ]]
}

# The main window is 325 x 73 and carries the caption.
check_window_size_and_title() {
  local info title
  info=$(xwininfo -id "$window")
  grep -q 'Width: 325$' <<<"$info" || fail "width: $(grep Width <<<"$info")"
  grep -q 'Height: 73$' <<<"$info" || fail "height: $(grep Height <<<"$info")"
  title=$(xprop -id "$window" _NET_WM_NAME)
  [[ $title == "_NET_WM_NAME(UTF8_STRING) = \"$Caption\"" ]] || fail "title: $title"
}

# The main window has a taskbar button (it does not ask to be left out of the
# taskbar) and the program's clock icon.
check_taskbar_and_icon() {
  local icons
  if [[ $(xprop -id "$window" _NET_WM_STATE) == *_NET_WM_STATE_SKIP_TASKBAR* ]]; then
    fail "the window skips the taskbar"
  fi
  icons=$(xprop -id "$window" _NET_WM_ICON | grep -c "Icon (32 x 32)" || true)
  [[ $icons -ge 1 ]] || fail "no 32 x 32 window icon"
}

# "X Y" of the window's top-left corner on the screen.
window_position() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    END { print x, y }'
}

window_at() { [[ $(window_position) == "$1 $2" ]]; }

window_viewable() { xwininfo -id "$window" | grep -q 'Map State: IsViewable'; }
window_unmapped() { xwininfo -id "$window" | grep -q 'Map State: IsUnMapped'; }

# The ICCCM state the window manager gave the window: Normal, Iconic or Withdrawn (or empty).
wm_state() {
  xprop -id "$window" WM_STATE 2>/dev/null | awk '/window state:/ { print $3 }'
}

# "ID X Y W H" of the icon embedded in the trayer panel, empty if none. The
# program is the only client of this private display's tray.
tray_icon() {
  xwininfo -root -tree 2>/dev/null | awk '
    /\("panel" "trayer"\)/ { inpanel = 1; depth = match($0, /[^ ]/); next }
    inpanel && match($0, /[^ ]/) <= depth { inpanel = 0 }
    inpanel && /: \("[^"]*" "[^"]*"\)/ {
      # ...  WxH+x+y  +absx+absy
      split($NF, abs, "+"); split($(NF - 1), rel, /[x+]/)
      print $1, abs[2], abs[3], rel[1], rel[2]; exit
    }'
}

# The program's pop-up menu, shown: its window id, empty if none. The menu is a window
# the window manager does not place, as are the docked icon and a tip.
menu_window() {
  local id icon
  read -r icon _ <<<"$(tray_icon)"
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    (($(printf '%d' "$id") == $(printf '%d' "${icon:-0}"))) && continue
    [[ $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) == *_TOOLTIP* ]] && continue
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
      echo "$id"
      return 0
    fi
  done
}
menu_open() { [[ -n $(menu_window) ]]; }
menu_closed() { [[ -z $(menu_window) ]]; }

icon_present() { [[ -n $(tray_icon) ]]; }
icon_absent() { [[ -z $(tray_icon) ]]; }

# Moves the pointer to a screen pixel and waits until it is there. xdotool's
# own --sync waits long for a move to where the pointer already is.
pointer_to() {
  local here
  here=$(xdotool getmouselocation --shell | awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } END { print x, y }')
  [[ $here == "$1 $2" ]] && return 0
  xdotool mousemove --sync "$1" "$2"
}

# Moves the pointer to a pixel of the window.
pointer_to_window() {
  local wx wy
  read -r wx wy <<<"$(window_position)"
  pointer_to $((wx + $1)) $((wy + $2))
}

# Releases a mouse button that holds a drag. The drag tick asks the server for
# the pointer, so a tick that runs before the program has read the release would
# still follow a later move; nothing outside shows that the release was read,
# so this gives it a moment.
release_button() {
  xdotool mouseup "$1"
  sleep 0.3
}

# Drags the window by its title strip so its corner ends at X Y: the corner
# keeps 149, 11 px from the pointer when the strip is taken at (150, 12).
drag_window_to() {
  pointer_to_window 150 12
  xdotool mousedown 1
  pointer_to $(($1 + 149)) $(($2 + 11))
  wait_for 10 window_at "$1" "$2" || fail "the drag did not bring the window to $1 $2: $(window_position)"
  release_button 1
}

# Clicks a pixel of the window with the left button.
click_window() {
  pointer_to_window "$1" "$2"
  xdotool click 1
}

# Moves the pointer to the middle of the tray icon.
pointer_to_icon() {
  local id x y w h
  read -r id x y w h <<<"$(tray_icon)"
  [[ -n ${id:-} ]] || fail "no icon in the tray"
  pointer_to $((x + w / 2)) $((y + h / 2))
}

# holds_for MILLISECONDS COMMAND...: checks COMMAND keeps succeeding the whole
# time. For "nothing happens" checks, which no event can end early.
holds_for() {
  local deadline=$(($(now_ms) + $1))
  shift
  while (($(now_ms) < deadline)); do
    "$@" || return 1
    sleep 0.05
  done
}

# A stand-in for xdg-open, first on PATH, that writes each call as one line to
# $work/browser.calls: every argument followed by "|"; and the environment it was
# given to $work/browser.env.
fake_browser() {
  mkdir -p "$work/bin"
  cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
{ printf '%s|' "\$@"; echo; } >>"$work/browser.calls"
env >"$work/browser.env"
SCRIPT
  chmod +x "$work/bin/xdg-open"
  export PATH="$work/bin:$PATH"
}

# A box of the program's other than its main window, titled TITLE: sets $box.
find_box_once() {
  box=''
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null); do
    [[ $id != "$window" ]] && box=$id && return 0
  done
  return 1
}
box_gone() { ! xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# box_keys KEYS: typed into the box $box.
box_keys() {
  xdotool windowactivate --sync "$box" key --clearmodifiers "$1" 2>/dev/null ||
    xdotool windowfocus --sync "$box" key --clearmodifiers "$1"
}
close_box() {
  box_keys Return
  wait_for 10 box_gone || fail "the box did not close on Return"
}
