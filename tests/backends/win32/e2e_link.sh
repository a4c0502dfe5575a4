#!/usr/bin/env bash
# The 推荐 link under Wine: explorer.exe is started with the home page, and Wine's file browser
# hands it on to the desktop's browser (here a stand-in for xdg-open that writes down its calls).
#   e2e_link.sh PROGRAM WINE_RUN TIME_SERVICE BASE HOME_PAGE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 HomePage=$5
# shellcheck source=../../lib/wine.sh
source "$(dirname "$0")/../../lib/wine.sh"
enter_wine_test "$@"

start_xvfb
fake_browser
start_service 2026-12-18 09:05:07
start_program
find_window

calls() { cat "$work/browser.calls" 2>/dev/null || true; }
for click in 1 2; do
  click_window 252 12
  # Every click launches anew.
  opened() { [[ $(calls | grep -c -x -F "$HomePage|") -eq $click ]]; }
  wait_for 30 opened || fail "click $click: the browser was asked for:"$'\n'"$(calls)"
done
window_viewable || fail "the window went away"
echo "PASS"
