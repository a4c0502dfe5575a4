#!/usr/bin/env bash
# The link hands the home page to the browser, once per click; without a way
# to open it the user is told in a message box.
# Usage: e2e_link.sh PROGRAM HOME_PAGE_ADDRESS [--no-browser | --failing-opener]
Program=$1
Address=$2
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"

start_desktop

if [[ ${3:-} == --no-browser || ${3:-} == --failing-opener ]]; then
  if [[ $3 == --no-browser ]]; then
    # The program finds no xdg-open and no browser at all on its own PATH.
    mkdir -p "$work/empty"
    start_build_service
    PATH=$work/empty start_program
  else
    # xdg-open starts, finds no browser and fails a moment later, as it does on a
    # desktop with none: the user is told all the same.
    cat >"$work/bin/xdg-open" <<'SCRIPT'
#!/bin/sh
sleep 0.3
echo "xdg-open: no method available for opening '$1'" >&2
exit 3
SCRIPT
    start_program
  fi
  find_window
  main=$window
  box_shown() {
    window=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -vx "$main" |
      head -n1) || true
    [[ -n $window ]]
  }
  click_window 252 12
  wait_for 10 box_shown || fail "a link that cannot open showed no message"
  # No window manager gives the box the focus; the test does, then presses Return.
  xdotool windowfocus --sync "$window"
  xdotool key Return
  gone() { ! xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -vqx "$main"; }
  wait_for 10 gone || fail "the message box did not close on Return"
  kill -0 "$program_pid" || fail "the program ended"
  echo "link without a browser (${3#--}): ok"
  exit 0
fi

start_program
find_window

calls() { [[ -f $work/browser.calls ]] && wc -l <"$work/browser.calls" || echo 0; }
calls_are() { [[ $(calls) == "$1" ]]; }

click_window 252 12 # Label3, the link
wait_for 10 calls_are 1 || fail "the browser was called $(calls) times after one click"
click_window 252 12
wait_for 10 calls_are 2 || fail "the browser was called $(calls) times after two clicks"
holds_for 500 calls_are 2 || fail "the browser was called more than once per click"
expected="$Address|"
while IFS= read -r line; do
  [[ $line == "$expected" ]] || fail "the browser was given '$line', not '$expected'"
done <"$work/browser.calls"
# The program's own choice for Qt's X backend stays the program's: the browser gets the
# user's environment.
if grep -q '^QT_XCB_NO_MITSHM=' "$work/browser.env"; then
  fail "the browser was given the program's QT_XCB_NO_MITSHM"
fi

kill -0 "$program_pid" || fail "the program ended"
echo "link: ok"
