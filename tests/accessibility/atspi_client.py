#!/usr/bin/python3
"""Reads the program's window through AT-SPI, as a screen reader would.

  atspi_client.py tree PID ADDRESS   checks the roles, names and states of the window's
                                     children; prints the display line's text
  atspi_client.py press PID NAME     does the press action of the child named NAME
  atspi_client.py line PID           prints the display line as read now
  atspi_client.py focused PID        prints the name of the child that has the focus, if any
  atspi_client.py watch PID SECONDS  counts the display line's change events while watching
  atspi_client.py busy PID           prints 1 while the window says it is busy, else 0
"""
import sys
import time

import pyatspi


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def application(pid):
    # The registry learns of the program a moment after its bridge starts.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == pid:
                return app
        time.sleep(0.2)
    fail("no accessible application with process id %d" % pid)


def window(pid):
    app = application(pid)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        for child in app:
            if child is not None and child.getRoleName() == "frame":
                return child
        time.sleep(0.2)
    fail("the application has no frame: %s" %
         [(c.getRoleName(), c.name) for c in app if c is not None])


def children(frame):
    return [frame.getChildAtIndex(i) for i in range(frame.childCount)]


def check_tree(pid, address):
    frame = window(pid)
    if frame.name != "澜岫时间校对器":
        fail("the window is named %r" % frame.name)
    found = [(c.getRoleName(), c.name) for c in children(frame)]
    # The display line first, then the keyboard's stops in their order; nothing else.
    expected_roles = [
        ("label", None),
        ("push button", "校对时间"),
        ("link", "推荐"),
        ("push button", "最小化到通知区域"),
        ("push button", "关闭"),
    ]
    if [r for r, _ in found] != [r for r, _ in expected_roles]:
        fail("roles %s" % found)
    for (role, name), (_, want) in zip(found, expected_roles):
        if want is not None and name != want:
            fail("%s named %r, not %r" % (role, name, want))
    line = children(frame)[0].name
    if not line.startswith("北京时间："):
        fail("the display line reads %r" % line)
    # Readers that read text find the same words, character by character. (Qt's AT-SPI
    # bridge gives no link a Hyperlink interface; the link's address is its description.)
    text = children(frame)[0].queryText()
    read = text.getText(0, -1)
    if not read.startswith("北京时间：") or len(read) != len(line) or \
            text.characterCount != len(read):
        fail("the display line's text reads %r in %d characters" % (read, text.characterCount))
    if text.getText(0, 5) != "北京时间：":
        fail("the display line's first five characters are %r" % text.getText(0, 5))
    link = children(frame)[2]
    if link.description != address:
        fail("the link leads to %r, not %r" % (link.description, address))
    for child in children(frame)[1:]:
        states = child.getState()
        if not states.contains(pyatspi.STATE_FOCUSABLE):
            fail("%s is not focusable" % child.name)
        action = child.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        # Qt calls the press action "Press".
        if [n.lower() for n in names] != ["press"]:
            fail("%s has the actions %s" % (child.name, names))
        extents = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if extents.width <= 0 or extents.height <= 0:
            fail("%s has no place on the screen" % child.name)
    # Labels and buttons are leaves: the frames and the hidden fields are not there.
    for child in children(frame):
        if child.childCount != 0:
            fail("%s has children" % child.name)
    print(line)


def press(pid, name):
    for child in children(window(pid)):
        if child.name == name:
            if not child.queryAction().doAction(0):
                fail("the press action of %s was refused" % name)
            return
    fail("no child named %r" % name)


def watch(pid, seconds):
    from gi.repository import GLib

    line = children(window(pid))[0]
    before = line.name
    told = []

    def changed(event):
        if event.source == line:
            told.append(event.source.name)

    pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-name")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    after = line.name
    if before == after:
        fail("the display line did not count on: %r" % after)
    print(len(told))


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    if command == "tree":
        check_tree(pid, sys.argv[3])
    elif command == "press":
        press(pid, sys.argv[3])
    elif command == "watch":
        watch(pid, float(sys.argv[3]))
    elif command == "focused":
        print("".join(c.name for c in children(window(pid))
                      if c.getState().contains(pyatspi.STATE_FOCUSED)))
    elif command == "line":
        print(children(window(pid))[0].name)
    elif command == "busy":
        print(1 if window(pid).getState().contains(pyatspi.STATE_BUSY) else 0)
    else:
        fail("unknown command " + command)


if __name__ == "__main__":
    main()
