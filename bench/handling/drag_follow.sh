#!/usr/bin/env bash
# How soon the real window follows the pointer during a drag, under Xvfb with no window manager.
# Usage: drag_follow.sh PROGRAM TOOL [MOVES]
#   PROGRAM  the xiaoshi binary;  TOOL  xiaoshi_drag_follow;  MOVES  default 300
Program=$1
Tool=$2
Moves=${3:-300}
# shellcheck source=../../tests/lib/e2e.sh
source "$(dirname "$0")/../../tests/lib/e2e.sh"
enter_desktop_test "$@"

setup_session
start_xvfb
start_program
find_window
xdotool windowmove --sync "$window" 300 300 || true
wait_for 10 window_at 300 300 || fail "the window did not move to 300 300"

pointer_to_window 150 12
xdotool mousedown 1
wait_for 10 window_at 301 301 || fail "the press did not start a drag"
timeout 120 "$Tool" "$window" "$Moves"
release_button 1
