#!/usr/bin/env bash
# The program is never silent and starts nothing it leaves behind: without a display it
# says which in one Chinese line and ends with 1; --help and --version answer without a
# display; Qt's own options are let by; a bare X session without a session bus gets no
# dbus-daemon of the program's starting.
# Usage: e2e_never_silent.sh PROGRAM VERSION TIME_SERVICE_BASE HOME_PAGE_ADDRESS
Program=$1 Version=$2 Base=$3 Home=$4
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"
# What the program writes is checked: a sanitized build's list of the leak reports it was
# told to suppress is none of the program's words.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"

setup_session
unset DISPLAY QT_QPA_PLATFORM

# run_alone NAME ENV...: runs the program with the environment changes given, with no
# time to lose; its status goes to $status, its output to $work/NAME.out and .err.
run_alone() {
  local name=$1
  shift
  status=0
  env "$@" timeout 20 "$Program" "${arguments[@]}" >"$work/$name.out" 2>"$work/$name.err" || status=$?
}

# expect_no_display NAME WANTED ENV...: the program ends with 1 and one line on standard
# error that holds WANTED, and nothing on standard output.
expect_no_display() {
  local name=$1 wanted=$2 lines
  shift 2
  arguments=()
  run_alone "$name" "$@"
  [[ $status == 1 ]] || fail "$name: ended with $status, not 1: $(cat "$work/$name.err")"
  lines=$(wc -l <"$work/$name.err")
  [[ $lines == 1 ]] || fail "$name: $lines lines on standard error: $(cat "$work/$name.err")"
  grep -qF "$wanted" "$work/$name.err" || fail "$name: '$wanted' not said: $(cat "$work/$name.err")"
  grep -qF '无法打开窗口' "$work/$name.err" || fail "$name: not in Chinese: $(cat "$work/$name.err")"
  [[ ! -s $work/$name.out ]] || fail "$name: wrote to standard output"
}

expect_no_display no-display 'DISPLAY' -u DISPLAY -u WAYLAND_DISPLAY
# Only Wayland, with no X server beside it.
expect_no_display wayland-only 'wayland-test' -u DISPLAY WAYLAND_DISPLAY=wayland-test
# A display no server answers.
for ((n = 990; n < 1000; n++)); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break
done
expect_no_display refused ":$n" DISPLAY=":$n"

# --help and --version: no display needed, status 0, the name, the version and both
# built-in addresses on standard output, nothing on standard error.
for question in --help -h --version -v; do
  arguments=(-reverse "$question")
  run_alone "answer$question" -u DISPLAY
  out=$work/answer$question.out
  [[ $status == 0 ]] || fail "$question ended with $status: $(cat "$work/answer$question.err")"
  [[ ! -s $work/answer$question.err ]] || fail "$question wrote: $(cat "$work/answer$question.err")"
  for wanted in "$Caption" "$Version" "$Base" "$Home"; do
    grep -qF -- "$wanted" "$out" || fail "$question does not say '$wanted': $(cat "$out")"
  done
done
grep -qF -- '--version' "$work/answer--help.out" || fail "--help does not name --version"

# On a bare X session with no session bus at all, the D-Bus library could launch one
# for the display (dbus-launch --autolaunch), which would outlive the program.
command -v dbus-launch >/dev/null || fail "dbus-launch (dbus-x11) is needed to see an autolaunch"
unset DBUS_SESSION_BUS_ADDRESS
start_xvfb
start_trayer

# The bus a launch would leave: its daemon's pid on a window of the display.
launched_bus() {
  local id pid
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }'); do
    pid=$(xprop -id "$id" _DBUS_SESSION_BUS_PID 2>/dev/null | awk '/=/ { print $3 }')
    if [[ -n $pid ]]; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}
end_launched_bus() {
  local pid
  if pid=$(launched_bus); then
    kill "$pid" 2>/dev/null || true
    return 0
  fi
  return 1
}

# The browser the link starts says what session bus it was given.
fake_browser
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
echo "\${DBUS_SESSION_BUS_ADDRESS-unset}" >>"$work/browser.env"
SCRIPT

# Qt's own options are Qt's: the window opens as with none (e2e_command_line.sh has the rest).
"$Program" -reverse --platform xcb >"$work/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")
find_window

# The tray, the first use of the session bus for an icon, and the link's browser.
# Clicks are ignored while the start-up requests are out: pressed again until it takes.
minimised() { click_window 280 8 && wait_for 2 icon_present; } # Image1, the minimise button
wait_for 20 minimised || fail "no icon in the tray"
pointer_to_icon
xdotool click --repeat 2 --delay 80 1
wait_for 10 window_viewable || fail "a double-click on the icon did not restore the window"
click_window 252 12 # Label3, the link
wait_for 10 test -s "$work/browser.env" || fail "the link started no browser"
[[ $(cat "$work/browser.env") == unset ]] ||
  fail "the browser was given a session bus address: $(cat "$work/browser.env")"
sleep 1
if end_launched_bus; then
  fail "a session bus was launched for the display"
fi
kill -0 "$program_pid" || fail "the program ended"
[[ ! -s $work/program.log ]] || fail "the program wrote: $(cat "$work/program.log")"
echo "never silent: ok"
