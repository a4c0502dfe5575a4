# The X side of the end-to-end library: a private X server, the window manager, the trayer
# panel and its icon, the pointer, and the window manager's ping. Sourced, not run.
# shellcheck shell=bash
# shellcheck source=tests/lib/core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# start_xvfb [XVFB_OPTIONS...]: a private X server, with any further options given; $DISPLAY
# names it and its id goes to $started. The screen is 1280x1024 unless $xvfb_screen says
# otherwise. In a network namespace of its own a server cannot see the sockets of the others, so
# -displayfd could hand two tests the same display number; the lock files in /tmp are shared, so
# a number is ours once the lock there names our server. A server that dies at once (another took
# the number first, or a loaded machine made it fail its keymap) is started again.
start_xvfb() {
  local tries n pid i
  for ((tries = 0; tries < 50; tries++)); do
    n=$((400 + RANDOM % 400))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" "$@" -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp -noreset \
      >"$work/xvfb.log" 2>&1 &
    pid=$!
    export DISPLAY=":$n"
    # Up within 20 s, or gone at once.
    for ((i = 0; i < 400; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      if [[ $({ tr -d ' ' <"/tmp/.X$n-lock"; } 2>/dev/null) == "$pid" ]] && display_answers; then
        started+=("$pid")
        return 0
      fi
      sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  fail "Xvfb did not start"
}

display_answers() { xwininfo -root >/dev/null 2>&1; }

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# openbox manages the windows.
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  started+=("$!")
  wait_for 20 wm_running || fail "openbox did not start"
}

# The trayer panel's window id, empty until it is there.
panel_window() {
  xwininfo -root -tree 2>/dev/null | awk '/\("panel" "trayer"\)/ { print $1; exit }'
}

panel_up() { [[ -n $(panel_window) ]]; }

# Starts the panel, an XEmbed tray; $trayer_pid is its process id.
start_trayer() {
  trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 30 \
    --SetDockType true --expand false >"$work/trayer.log" 2>&1 &
  trayer_pid=$!
  started+=("$trayer_pid")
  wait_for 20 panel_up || fail "trayer did not start"
}

# "ID X Y W H" of the icon embedded in the trayer panel, empty if none. The program is the only
# client of this private display's tray.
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

icon_present() { [[ -n $(tray_icon) ]]; }
icon_absent() { [[ -z $(tray_icon) ]]; }

# Moves the pointer to a screen pixel and waits until it is there. xdotool's own --sync waits
# long for a move to where the pointer already is.
pointer_to() {
  local here
  here=$(xdotool getmouselocation --shell | awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } END { print x, y }')
  [[ $here == "$1 $2" ]] && return 0
  xdotool mousemove --sync "$1" "$2"
}

# Moves the pointer to the middle of the tray icon.
pointer_to_icon() {
  local id x y w h
  read -r id x y w h <<<"$(tray_icon)"
  [[ -n ${id:-} ]] || fail "no icon in the tray"
  pointer_to $((x + w / 2)) $((y + h / 2))
}

# Releases a mouse button that holds a drag. The drag tick asks the server for the pointer, so a
# tick that runs before the program has read the release would still follow a later move;
# nothing outside shows that the release was read, so this gives it a moment.
release_button() {
  xdotool mouseup "$1"
  sleep 0.3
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
