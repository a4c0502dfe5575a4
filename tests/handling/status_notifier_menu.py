#!/usr/bin/python3
# Reads and clicks the menu a StatusNotifierItem exports (com.canonical.dbusmenu), as a
# tray host does, on the bus the environment names.
#
# Usage: status_notifier_menu.py ITEM labels        the entries' labels, one a line
#        status_notifier_menu.py ITEM click LABEL   clicks the entry of that label
import sys
import time

import dbus

MENU = "com.canonical.dbusmenu"


def entries(menu):
    _, layout = menu.GetLayout(0, -1, ["label", "visible", "type"], dbus_interface=MENU)
    found = []
    for child in layout[2]:
        ident, properties, _ = child
        if properties.get("type", "standard") == "separator":
            continue
        found.append((int(ident), str(properties.get("label", ""))))
    return found


def main():
    bus = dbus.SessionBus()
    item_name, action = sys.argv[1], sys.argv[2]
    item = bus.get_object(item_name, "/StatusNotifierItem")
    path = item.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
    menu = bus.get_object(item_name, path)
    # A host tells the menu it is about to be shown before it reads it.
    menu.AboutToShow(0, dbus_interface=MENU)
    found = entries(menu)
    if action == "labels":
        for _, label in found:
            print(label)
        return 0
    for ident, label in found:
        if label == sys.argv[3]:
            menu.Event(ident, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(int(time.time())),
                       dbus_interface=MENU)
            return 0
    print("no entry " + sys.argv[3], file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
