#!/usr/bin/env bash
# Hiding the real window into a StatusNotifierItem tray on a private session bus.
# Such trays report no double-click, only an activation, which restores.
# Usage: e2e_status_notifier.sh PROGRAM
Program=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/e2e.sh
source "$here/../lib/e2e.sh"
enter_desktop_test "$@"

setup_session

# A private session bus, with a watcher and host on it.
start_session_bus

has_owner() { bus_name_owned --session "$1"; }

# Starts the watcher; $watcher_pid is its process id.
start_watcher() {
  /usr/bin/python3 "$here/status_notifier_watcher.py" "$work/watcher.log" 2>"$work/watcher.err" &
  watcher_pid=$!
  started+=("$watcher_pid")
  wait_for 20 has_owner org.kde.StatusNotifierWatcher ||
    fail "the watcher did not start: $(cat "$work/watcher.err")"
}
: >"$work/watcher.log"
start_watcher

start_xvfb
start_program
find_window

# The item the last hide registered, and whether it is still on the bus.
item() { awk '$1 == "registered" { name = $2 } END { print name }' "$work/watcher.log"; }
registrations() { grep -c '^registered ' "$work/watcher.log" || true; }
registered_count() { [[ $(registrations) == "$1" ]]; }
item_on_bus() { [[ -n $(item) ]] && has_owner "$(item)"; }
item_gone() { ! item_on_bus; }

call_item() {
  dbus-send --session --type=method_call --dest="$(item)" /StatusNotifierItem \
    "org.kde.StatusNotifierItem.$1" int32:0 int32:0
}

still_hidden() { window_unmapped && item_on_bus; }

read -r x0 y0 <<<"$(window_position)"
[[ $(registrations) == 0 ]] || fail "an item was registered while the window is shown"

click_window 280 8 # Image1, the minimise button
wait_for 10 window_unmapped || fail "the minimise button did not hide the window"
wait_for 10 registered_count 1 || fail "no item was registered with the watcher"
wait_for 10 item_on_bus || fail "the item is not on the bus"
[[ $(wm_state) != Iconic ]] || fail "the window was minimised, not hidden"

# The middle button and the context menu leave it hidden.
call_item SecondaryActivate
holds_for 800 still_hidden || fail "a middle-button activation restored the window"
call_item ContextMenu
holds_for 800 still_hidden || fail "a context-menu request restored the window"

# An activation is the double-click of such trays: the window comes back where
# it was, and the item goes.
call_item Activate
wait_for 10 window_viewable || fail "an activation did not restore the window"
wait_for 5 window_at "$x0" "$y0" || fail "the window came back at $(window_position), not $x0 $y0"
wait_for 10 item_gone || fail "the item stayed on the bus after the restore"

# The next hide registers it again.
click_window 280 8
wait_for 10 window_unmapped || fail "the second hide did not hide the window"
wait_for 10 registered_count 2 || fail "the second hide registered no item"
wait_for 10 item_on_bus || fail "the second item is not on the bus"

# The item's menu, as the host shows it: 显示窗口 and 退出. 显示窗口 brings the window back.
menu() { /usr/bin/python3 "$here/status_notifier_menu.py" "$(item)" "$@"; }
labels=$(menu labels 2>"$work/menu.err") || fail "the item's menu cannot be read: $(cat "$work/menu.err")"
[[ $labels == $'显示窗口\n退出' ]] || fail "the item's menu holds: $labels"
menu click 显示窗口 || fail "显示窗口 could not be clicked"
wait_for 10 window_viewable || fail "显示窗口 did not bring the window back"
wait_for 5 window_at "$x0" "$y0" || fail "the window came back at $(window_position), not $x0 $y0"
wait_for 10 item_gone || fail "the item stayed on the bus after 显示窗口"

# The watcher quits while the window is hidden: the window comes back where it was.
click_window 280 8
wait_for 10 registered_count 3 || fail "the third hide registered no item"
wait_for 10 item_on_bus || fail "the third item is not on the bus"
kill "$watcher_pid"
wait "$watcher_pid" 2>/dev/null || true
wait_for 10 window_viewable || fail "the window stayed hidden after the watcher quit"
wait_for 5 window_at "$x0" "$y0" || fail "the window came back at $(window_position), not $x0 $y0"

# A new watcher: the next hide registers with it, and 退出 ends the program with 0.
: >"$work/watcher.log"
start_watcher
click_window 280 8
wait_for 10 registered_count 1 || fail "the hide after the new watcher registered no item"
wait_for 10 item_on_bus || fail "the item for the new watcher is not on the bus"
menu click 退出 || fail "退出 could not be clicked"
status=0
wait "$program_pid" || status=$?
[[ $status == 0 ]] || fail "退出 ended the program with $status"
echo "status notifier tray: ok"
