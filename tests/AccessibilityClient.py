#!/usr/bin/python3
"""An AT-SPI 2 client, as a screen reader is one, for tests/AccessibilityTest.cpp.

It finds the application "Lumivane" on the desktop and reports its tree, one fact a line; asks for the
button's click; then waits for the events a screen reader lives on: the button focused (after the test
presses Tab) and its bounds changed (after the test resizes or moves the window), BOUNDS_EVENTS times (by
default once). Every step runs inside libatspi's GLib main loop, as a client must: calls made outside it
while events are asked for can deadlock.

Usage: AccessibilityClient.py TIMEOUT_SECONDS [listen | grab | BOUNDS_EVENTS]. With "listen" (the
benchmark's client) it asks for no click and stays, listening, until it is ended or the time is up. With
"grab" it asks for no click either: it moves the focus to the button itself (Component.grabFocus, as a
screen reader's "focus this" does), and is done once it hears the focus arrive. Lines: "tree ...",
"button ...", "extents window|screen X Y W H", "states ...", "action NAME", "clicked True|False",
"grabbed True|False", "listening", "focus-event STATES", "bounds-event X Y W H" (on the screen),
"extents-after window X Y W H", "done"; "error ..." and exit status 1 on a failure.
"""

import sys

import pyatspi
from gi.repository import GLib

timeout_seconds = float(sys.argv[1])
listen_only = len(sys.argv) > 2 and sys.argv[2] == "listen"
grab = len(sys.argv) > 2 and sys.argv[2] == "grab"
bounds_events = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2].isdigit() else 1
state = {"button": None, "status": 1, "bounds_heard": 0}


def say(*words):
    print(*words, flush=True)


def states_of(accessible):
    return " ".join(sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates()))


def extents(accessible, kind):
    coords = pyatspi.WINDOW_COORDS if kind == "window" else pyatspi.DESKTOP_COORDS
    e = accessible.queryComponent().getExtents(coords)
    return f"{e.x} {e.y} {e.width} {e.height}"


def push_buttons(accessible):
    """Every push button under `accessible`, however deep."""
    found = []
    for child in accessible:
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_PUSH_BUTTON:
            found.append(child)
        found.extend(push_buttons(child))
    return found


def finish(status, message=None):
    if message:
        say("error", message)
    state["status"] = status
    pyatspi.Registry.stop()
    return False


def find_application():
    """Polled until the application has registered with the desktop."""
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Lumivane":
            report(app)
            return False
    return True


def report(app):
    say("tree application", app.getRoleName(), app.name, app.childCount)
    for frame in app:
        say("tree", frame.getRoleName(), frame.name, frame.childCount)
    buttons = push_buttons(app)
    say("tree push-buttons", len(buttons))
    if len(buttons) != 1:
        finish(1, "not exactly one push button")
        return
    button = buttons[0]
    state["button"] = button
    say("button", button.name, "|", button.description)
    say("extents window", extents(button, "window"))
    say("extents screen", extents(button, "screen"))
    say("states", states_of(button))
    action = button.queryAction()
    for i in range(action.nActions):
        say("action", action.getName(i))
    # Listen before anything the test does next can happen.
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_bounds, "object:bounds-changed")
    if grab:
        say("grabbed", button.queryComponent().grabFocus())
    elif not listen_only:
        say("clicked", action.doAction(0))
    say("listening")


def on_focus(event):
    if event.source == state["button"] and event.detail1 == 1:
        say("focus-event", states_of(event.source))
        if grab:
            say("done")
            finish(0)


def on_bounds(event):
    if event.source == state["button"]:
        r = event.any_data
        say("bounds-event", r.x, r.y, r.width, r.height)
        say("extents-after window", extents(event.source, "window"))
        state["bounds_heard"] += 1
        if not listen_only and state["bounds_heard"] >= bounds_events:
            say("done")
            finish(0)


def timed_out():
    if listen_only:
        return finish(0)
    return finish(1, "timed out")


GLib.timeout_add(100, find_application)
GLib.timeout_add(int(timeout_seconds * 1000), timed_out)
pyatspi.Registry.start()
sys.exit(state["status"])
