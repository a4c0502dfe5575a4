#!/usr/bin/env bash
# The focus mark of the Windows program under Wine, in screenshots of the X screen: on each of the
# four stops that posted Tabs move it to, back one with Shift+Tab from the X keyboard, and gone,
# the window's own pixels, while another window has the keyboard.
#   e2e_focus_mark.sh PROGRAM WINE_RUN TIME_SERVICE BASE CLIENT
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 Client=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../lib/wine.sh
source "$here/../../lib/wine.sh"
enter_wine_test "$@"
compare_shots=$here/../../accessibility/focus_mark.py

start_xvfb
start_service 2026-12-18 09:05:07
export XIAOSHI_WINE_SHARED_RUN=$work/wine-session
start_program
find_window

client() { timeout 60 "$WineRun" "$Client" "$@" 2>"$work/client.err"; }
# The window has the keyboard once it is shown: with no element focused yet the client's
# keys command names none.
focus=$(client keys) || fail "the client: $(cat "$work/client.err")"
[[ -z $focus ]] || fail "an element has the focus at the start: $focus"
sleep 1
read -r x y <<<"$(window_position)"
shot() {
  sleep 0.5
  import -window root -crop "325x73+$x+$y" +repage -depth 8 "ppm:$work/$1.ppm" ||
    fail "no screenshot $1"
  [[ -z ${XIAOSHI_SHOT_DIR:-} ]] ||
    import -window root -crop "325x73+$x+$y" +repage "png:$XIAOSHI_SHOT_DIR/win32-$1.png"
}
compare() { "$compare_shots" "$@" || fail "the screenshot $3 is not as it should be"; }
step() {
  local name=$1
  shift
  focus=$(client keys tab) || fail "posting Tab: $(cat "$work/client.err")"
  [[ $focus == "$name" ]] || fail "the focus is on \"$focus\", not $name"
  shot "$name"
  compare mark "$work/plain.ppm" "$work/$name.ppm" "$@"
}

shot plain
step 校对时间 273 29 38 38 000000 274 30 36 36 ffffff
step 推荐 241 5 25 17 ffffff
step 最小化到通知区域 274 2 15 15 000000 275 3 13 13 ffffff
step 关闭 298 2 15 15 000000 299 3 13 13 ffffff
# Shift+Tab typed on the X keyboard (posted keys carry no Shift) goes back to minimise.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers shift+Tab
on_minimise() { [[ $(client keys) == 最小化到通知区域 ]]; }
wait_for 10 on_minimise || fail "Shift+Tab put the focus on \"$(client keys)\""
shot back
compare mark "$work/plain.ppm" "$work/back.ppm" 274 2 15 15 000000 275 3 13 13 ffffff
# Another program's window takes the keyboard: the window is its own again.
client away 4000 &
away_pid=$!
started+=("$away_pid")
other_shown() { xdotool search --onlyvisible --name '^other$' >/dev/null; }
wait_for 20 other_shown || fail "the other window did not show"
sleep 1
shot away
wait "$away_pid" || fail "the other window did not take the keyboard: $(cat "$work/client.err")"
compare same "$work/plain.ppm" "$work/away.ppm"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASS"
