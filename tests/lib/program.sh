# The program in the end-to-end library: the texts the checks look for, the session it runs in,
# its start, its main window and what is done to it, and its boxes. Sourced, not run.
# shellcheck shell=bash
# shellcheck source=tests/lib/core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# The window's caption, the titles of the confirmation and of the question before a far
# correction, and the desktop id.
# shellcheck disable=SC2034 # Confirmation, Question and AppId are for the scripts' own checks
readonly Caption='澜岫时间校对器' Confirmation='澜岫提示' Question='校时确认' \
  AppId=com.example.lanxiu.xiaoshi

# The session around the program: no session bus, so Qt finds no StatusNotifier host and uses
# the XEmbed tray; private runtime and home folders; X11; no proxy. The bus address names a
# socket that does not exist: with none at all, the D-Bus library would start a bus of its own
# for the display, which outlives the test.
setup_session() {
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY BROWSER DEFAULT_BROWSER
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR=$work/run HOME=$work/home
  mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  export no_proxy=127.0.0.1
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
}

# A stand-in for xdg-open, first on PATH, that writes each call as one line to
# $work/browser.calls: every argument followed by "|"; and the environment it was given to
# $work/browser.env.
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

# The desktop most handling tests run on: the session, a stand-in browser and a private X
# server; with --wm, openbox manages the windows.
start_desktop() {
  setup_session
  fake_browser
  start_xvfb
  [[ ${1:-} != --wm ]] || start_openbox
}

# start_program [ARGUMENTS...]: starts $Program, after the build's time service where this test
# may start it; $program_pid is its process id, its output goes to $work/program.log.
start_program() {
  start_build_service
  "${Program:?the program is not known}" "$@" >"$work/program.log" 2>&1 &
  program_pid=$!
  started+=("$program_pid")
}

stop_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
}

# The shown windows of the program titled exactly TITLE (--all: every condition, not any one).
windows_named() {
  xdotool search --all --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null || true
}

# The program's main window, shown: sets $window. The window shows before its start-up requests
# are answered, and presses on the window's buttons are ignored while they are out: the test
# goes on once the service it started has taken the four start-up requests (or at once when it
# started none).
find_window() {
  window=''
  wait_for 30 find_window_once || fail "the window did not show"
  wait_for 60 startup_requests_done || fail "the start-up requests did not arrive"
}

find_window_once() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window showed"
  window=$(windows_named "$Caption" | head -n1)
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

# The main window has a taskbar button (it does not ask to be left out of the taskbar) and the
# program's clock icon.
check_taskbar_and_icon() {
  local icons
  if [[ $(xprop -id "$window" _NET_WM_STATE) == *_NET_WM_STATE_SKIP_TASKBAR* ]]; then
    fail "the window skips the taskbar"
  fi
  icons=$(xprop -id "$window" _NET_WM_ICON | grep -c "Icon (32 x 32)" || true)
  [[ $icons -ge 1 ]] || fail "no 32 x 32 window icon"
}

# window_position [WINDOW]: "X Y" of the window's top-left corner on the screen; the main
# window's unless another is named.
window_position() {
  xwininfo -id "${1:-$window}" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    END { print x, y }'
}

window_at() { [[ $(window_position "$window") == "$1 $2" ]]; }

window_viewable() { xwininfo -id "${1:-$window}" | grep -q 'Map State: IsViewable'; }
window_unmapped() { xwininfo -id "${1:-$window}" | grep -q 'Map State: IsUnMapped'; }

# The ICCCM state the window manager gave the window: Normal, Iconic or Withdrawn (or empty).
wm_state() {
  xprop -id "$window" WM_STATE 2>/dev/null | awk '/window state:/ { print $3 }'
}

# Moves the pointer to a pixel of the window.
pointer_to_window() {
  local wx wy
  read -r wx wy <<<"$(window_position "$window")"
  pointer_to $((wx + $1)) $((wy + $2))
}

# Clicks a pixel of the window with the left button.
click_window() {
  pointer_to_window "$1" "$2"
  xdotool click 1
}

# Drags the window by its title strip so its corner ends at X Y: the corner keeps 149, 11 px
# from the pointer when the strip is taken at (150, 12).
drag_window_to() {
  pointer_to_window 150 12
  xdotool mousedown 1
  pointer_to $(($1 + 149)) $(($2 + 11))
  wait_for 10 window_at "$1" "$2" || fail "the drag did not bring the window to $1 $2: $(window_position)"
  release_button 1
}

# The program's pop-up menu, shown: its window id, empty if none. The menu is a window the
# window manager does not place, as are the docked icon and a tip.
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

# ping_until FILE LOG: pings the main window as a window manager does, one second at a time,
# until FILE exists; each second's summary goes to LOG, and "unanswered" for a second in which a
# ping was not answered within 100 ms. Run in the background.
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

# shoot_line FILE: a picture of the display line's box of the main window.
shoot_line() {
  import -window "$window" -crop 201x41+32+32 +repage "$1" 2>/dev/null
}

same_image() {
  [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]
}

# find_box_once TITLE: a box of the program's titled TITLE, other than its main window: sets
# $box.
find_box_once() {
  local id
  box=''
  for id in $(windows_named "$1"); do
    [[ $id != "${window:-}" ]] && box=$id && return 0
  done
  return 1
}

# find_box TITLE: waits for a box titled TITLE; sets $box.
find_box() {
  wait_for 30 find_box_once "$1" || fail "no box titled $1"
}

# no_box TITLE: no box titled TITLE is shown; $box stays as it was.
no_box() {
  local box
  ! find_box_once "$1"
}

box_gone() { ! xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# box_keys KEYS: typed into the box $box.
box_keys() {
  xdotool windowactivate --sync "$box" key --clearmodifiers "$1" 2>/dev/null ||
    xdotool windowfocus --sync "$box" key --clearmodifiers "$1"
}

# try_close_box [TITLE]: closes the box $box with its OK button's key, Return, and waits until
# it has gone and, with TITLE, until no box of that title is shown. A box that has only just
# mapped may miss the key: while it stays, the key goes again every 2 s, for 10 s at the most.
try_close_box() {
  local try
  for ((try = 0; try < 5; try++)); do
    box_keys Return || true
    wait_for 2 box_closed "${1:-}" && return 0
  done
  return 1
}
box_closed() { box_gone && { [[ -z $1 ]] || no_box "$1"; }; }

# close_box [TITLE]: as try_close_box, and the test fails when the box stays.
close_box() {
  try_close_box "${1:-}" || fail "the box${1:+ titled $1} did not close on Return"
}
