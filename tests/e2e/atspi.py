#!/usr/bin/python3
# What assistive technology sees of a program, read over AT-SPI (the bus in
# DBUS_SESSION_BUS_ADDRESS).
#
#   atspi.py tree APP         one line per button and slider of APP's windows:
#                             role<TAB>name<TAB>checked|unchecked
#   atspi.py events SECS      the name and checked-state changes sent in the
#                             next SECS seconds, one a line, as they come:
#                             event<TAB>source's name<TAB>new value or state
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Named here rather than by the library, whose names change between
# releases (AT-SPI 2.56 calls a push button just "button").
WANTED = {Atspi.Role.PUSH_BUTTON: "push button", Atspi.Role.TOGGLE_BUTTON: "toggle button", Atspi.Role.SLIDER: "slider"}


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    try:
        role = node.get_role()
        if role in WANTED:
            checked = node.get_state_set().contains(Atspi.StateType.CHECKED)
            print(f"{WANTED[role]}\t{node.get_name()}\t{'checked' if checked else 'unchecked'}")
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), depth + 1)
    except GLib.Error as error:  # the program changed under us: skip that branch
        print(f"# {error.message}", file=sys.stderr)


def tree(app_name):
    desktop = Atspi.get_desktop(0)
    found = False
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == app_name:
            found = True
            walk(app)
    return 0 if found else 1


def events(seconds):
    def seen(event):
        try:
            source = event.source.get_name()
        except GLib.Error:
            source = "?"
        if event.type.startswith("object:property-change"):
            value = event.any_data if isinstance(event.any_data, str) else ""
        else:
            value = event.detail1
        print(f"{event.type}\t{source}\t{value}", flush=True)

    listener = Atspi.EventListener.new(seen)
    listener.register("object:state-changed:checked")
    listener.register("object:property-change:accessible-name")
    print("listening", flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    Atspi.init()
    if sys.argv[1] == "tree":
        sys.exit(tree(sys.argv[2]))
    sys.exit(events(float(sys.argv[2])))
