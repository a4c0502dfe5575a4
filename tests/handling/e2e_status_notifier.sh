#!/usr/bin/env bash
# Hiding the real window into a StatusNotifierItem tray on a private session bus.
# Such trays report no double-click, only an activation, which restores.
# Usage: e2e_status_notifier.sh PROGRAM
Program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

setup_session

# A private session bus, with a watcher and host on it.
dbus-daemon --session --nofork --address="unix:path=$work/session-bus" --print-address=1 \
  >"$work/bus.address" 2>"$work/bus.log" &
started+=($!)
wait_for 20 test -s "$work/bus.address" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")

has_owner() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

: >"$work/watcher.log"
/usr/bin/python3 "$here/status_notifier_watcher.py" "$work/watcher.log" 2>"$work/watcher.err" &
started+=($!)
wait_for 20 has_owner org.kde.StatusNotifierWatcher || fail "the watcher did not start: $(cat "$work/watcher.err")"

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

kill -0 "$program_pid" || fail "the program ended"
echo "status notifier tray: ok"
