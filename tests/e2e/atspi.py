#!/usr/bin/python3
# What assistive technology sees of a program, read over AT-SPI (the bus in
# DBUS_SESSION_BUS_ADDRESS).
#
#   atspi.py tree APP         one line per button and slider of APP's windows:
#                             role<TAB>name<TAB>checked|unchecked
#   atspi.py events SECS      the name and checked-state changes sent in the
#                             next SECS seconds, one a line, as they come:
#                             event<TAB>source's name<TAB>new value or state
#   atspi.py readings SECS    the name, description and value changes, the
#                             text inserted and the focus changes of the
#                             next SECS seconds, as they
#                             come: seconds<TAB>event<TAB>source's role<TAB>
#                             focused or -<TAB>new text (a name or
#                             description the event carries, else the
#                             source's own name, or the text inserted), value,
#                             or "-" for a description change that carries
#                             no text
#   atspi.py focus APP        the focused object of APP: role<TAB>name<TAB>
#                             description
#   atspi.py window APP       each window of APP: role<TAB>name
#   atspi.py needle APP       the slider of APP: its text, "actions: " and the
#                             names of its actions, then asks it for another
#                             value ("set: accepted" or "set: refused"), does
#                             each of its actions, and prints its text again
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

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


def find(node, wanted, depth=0):
    """The first object under node (itself included) for which wanted holds."""
    if node is None or depth > 30:
        return None
    try:
        if wanted(node):
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), wanted, depth + 1)
            if found is not None:
                return found
    except GLib.Error as error:
        print(f"# {error.message}", file=sys.stderr)
    return None


def application(app_name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == app_name:
            return app
    return None


def role_name(node):
    return WANTED.get(node.get_role(), node.get_role_name())


def focus(app_name):
    app = application(app_name)
    node = app and find(app, lambda n: n.get_state_set().contains(Atspi.StateType.FOCUSED))
    if node is None:
        return 1
    print(f"{role_name(node)}\t{node.get_name()}\t{node.get_description()}")
    return 0


def windows(app_name):
    app = application(app_name)
    if app is None:
        return 1
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        # Named by the library's own role name, but a frame is a frame everywhere.
        print(f"{window.get_role_name()}\t{window.get_name()}")
    return 0


def needle(app_name):
    app = application(app_name)
    node = app and find(app, lambda n: n.get_role() == Atspi.Role.SLIDER)
    if node is None:
        return 1
    print(needle_words(node))
    try:
        actions = [node.get_action_name(i) for i in range(node.get_n_actions())]
    except GLib.Error:  # no Action interface at all
        actions = []
    print(f"actions: {' '.join(actions)}")
    print(f"set: {set_value(node, -50.0)}")
    for i, action in enumerate(actions):
        try:
            node.do_action(i)
        except GLib.Error as error:
            print(f"# {action}: {error.message}", file=sys.stderr)
    time.sleep(0.5)
    print(needle_words(node))
    return 0


def set_value(node, value):
    """Asks the object for a value over the bus, as a screen reader would:
    "accepted" when the program reports success, else "refused". (The
    library itself cannot be asked when the object has no Value interface:
    it aborts.)"""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        bus.call_sync(node.app.bus_name, node.path, "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.atspi.Value", "CurrentValue", GLib.Variant("d", value))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
    except GLib.Error as error:
        print(f"# set value: {error.message}", file=sys.stderr)
        return "refused"
    return "accepted"


def needle_words(node):
    """What a review of the window reads of the needle: its text."""
    try:
        # (Named through the interface: AT-SPI 2.56 gives the accessible a
        # get_text of its own.)
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except GLib.Error as error:
        return f"(no text: {error.message})"


def readings(seconds):
    start = time.monotonic()

    def seen(event):
        try:
            source = event.source
            role = role_name(source)
            focused = "focused" if source.get_state_set().contains(Atspi.StateType.FOCUSED) else "-"
            if event.type.endswith("accessible-value"):
                text = f"{source.get_current_value():g}"
            elif isinstance(event.any_data, str):
                text = event.any_data
            elif event.type.endswith("accessible-description"):
                text = "-"
            else:
                text = source.get_name()
        except GLib.Error:
            role, focused, text = "?", "?", "?"
        print(f"{time.monotonic() - start:.3f}\t{event.type}\t{role}\t{focused}\t{text}", flush=True)

    listener = Atspi.EventListener.new(seen)
    for kind in ("object:property-change:accessible-name", "object:property-change:accessible-description",
                 "object:property-change:accessible-value", "object:state-changed:focused",
                 "object:text-changed:insert"):
        listener.register(kind)
    print("listening", flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    return 0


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
    commands = {"tree": tree, "focus": focus, "window": windows, "needle": needle}
    if sys.argv[1] in commands:
        sys.exit(commands[sys.argv[1]](sys.argv[2]))
    if sys.argv[1] == "readings":
        sys.exit(readings(float(sys.argv[2])))
    sys.exit(events(float(sys.argv[2])))
