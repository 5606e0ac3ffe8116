"""Checks the operator screen's layout through the accessibility tree (AT-SPI) of the
running station: every named control lies wholly inside the window, none is hidden, no two
overlap unless one holds the other, and the images hold nothing at all.

Usage: check_layout.py WIDTHxHEIGHT TREE_FILE
Waits (bounded) until the station's tree has every control the screen must show after a
lookup of program 512 and has stopped changing; writes the tree to TREE_FILE; prints what
is wrong and exits 1, or exits 0 when the layout fits. Exit 2: no usable tree in time.
"""
import re
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WAIT_SECONDS = 30

# What the operator screen shows (in English) once program 512 is called: every one of
# these must be on the screen. Other controls are found in the tree as they come.
REQUIRED = [
    "Browse products by machine line",
    "Setup image",
    "QR code",
    "Product",
    "Search program",
    "Enter Program number",
    "Run PLC",
    "Ready to Run",
    "Auto mode and servo on",
    "PLC link",
    "PLC program",
    "Last message",
] + ["Checkpoint %d" % n for n in range(1, 21)]

# A checkpoint indicator's name says whether it has passed: "Checkpoint 3 not passed".
CHECKPOINT = re.compile(r"(Checkpoint \d+) (passed|not passed)$")
# Names that carry what changes from poll to poll (the round-trip time, the programs) or
# the latest message: they are required by what they start with.
CHANGING = [
    (re.compile(r"PLC \S+ (online, under \d+ ms|offline since .*|waiting for the first poll)$"),
     "PLC link"),
    (re.compile(r"PLC program "), "PLC program"),
    (re.compile(r"Last message(: .*)?$"), "Last message"),
]


def required_name(name):
    """The name a control is required by: a checkpoint's without its pass state, the PLC
    link's without its state."""
    m = CHECKPOINT.match(name)
    if m:
        return m.group(1)
    for pattern, required in CHANGING:
        if pattern.match(name):
            return required
    return name


# Pictures, which no other control may cover, not even one inside them.
IMAGE_NAMES = {"Setup image", "QR code"}


class Control:
    def __init__(self, path, role, name, rect, states):
        self.path, self.role, self.name = path, role, name
        self.x, self.y, self.w, self.h = rect
        self.states = states

    def __str__(self):
        return "%s '%s' (%d,%d %dx%d)" % (self.role, self.name, self.x, self.y, self.w, self.h)

    def key(self):
        # By required name: a round-trip time that differs from one look to the next is no
        # change of the layout.
        return (self.path, self.role, required_name(self.name), self.x, self.y, self.w, self.h,
                self.states)

    def laid_out(self):
        """Qt gives an empty rectangle to an item that is not visible or fully transparent."""
        return self.w > 0 and self.h > 0

    def shown(self):
        return self.laid_out() and {"visible", "showing"} <= set(self.states)

    def is_image(self):
        return self.role == "image" or self.name in IMAGE_NAMES

    def holds(self, other):
        return other.path[: len(self.path)] == self.path and other.path != self.path

    def inside(self, other):
        return (self.x >= other.x and self.y >= other.y and self.x + self.w <= other.x + other.w
                and self.y + self.h <= other.y + other.h)

    def overlaps(self, other):
        return (min(self.x + self.w, other.x + other.w) > max(self.x, other.x)
                and min(self.y + self.h, other.y + other.h) > max(self.y, other.y))


def control(node, path):
    rect = node.get_extents(Atspi.CoordType.SCREEN)
    states = tuple(sorted(s.value_nick for s in node.get_state_set().get_states()))
    return Control(path, node.get_role_name(), node.get_name() or "",
                   (rect.x, rect.y, rect.width, rect.height), states)


def walk(node, path, out):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        out.append(control(child, path + (i,)))
        walk(child, path + (i,), out)


def station_window():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != "tolvar":
            continue
        for j in range(app.get_child_count()):
            frame = app.get_child_at_index(j)
            if frame is not None and frame.get_role_name() == "frame":
                return frame
    return None


def snapshot():
    """The window and every control in it, or None while the station has no window."""
    frame = station_window()
    if frame is None:
        return None
    controls = []
    walk(frame, (), controls)
    return control(frame, ()), controls


def wait_for_tree():
    """The tree once it holds every required control and two looks in a row agree."""
    deadline = time.monotonic() + WAIT_SECONDS
    last = None
    while time.monotonic() < deadline:
        try:
            tree = snapshot()
        except GLib.Error:
            tree = None
        if tree:
            names = {required_name(c.name) for c in tree[1]}
            keys = [c.key() for c in [tree[0]] + tree[1]]
            if set(REQUIRED) <= names and last == keys:
                return tree
            last = keys
        time.sleep(0.5)
    return tree if tree else None


def problems(screen, window, controls):
    """Each fault found, as one line naming the controls and their extents."""
    found = []
    if not window.inside(screen):
        found.append("the window %s is not inside the screen %s" % (window, screen))
    named = [c for c in controls if c.name.strip()]
    for name in REQUIRED:
        if not any(required_name(c.name) == name for c in named):
            found.append("missing: no control '%s' in the accessible tree" % name)
    # A control of another screen is invisible with an empty rectangle, just like a control
    # of this screen hidden by its own visibility or opacity: only the required ones can
    # be told apart. One with a real rectangle that is not shown is on this screen, hidden.
    for c in named:
        if not c.shown() and (c.laid_out() or required_name(c.name) in REQUIRED):
            found.append("hidden: %s [%s]" % (c, ",".join(c.states)))
    placed = [c for c in named if c.laid_out()]
    for c in placed:
        if not c.inside(window):
            found.append("outside the window %s: %s" % (window, c))
    for i, a in enumerate(placed):
        for b in placed[i + 1:]:
            if not a.overlaps(b):
                continue
            nested = a.holds(b) or b.holds(a)
            if nested and not (a.is_image() or b.is_image()):
                continue
            found.append("overlap: %s and %s" % (a, b))
    return found


def main():
    width, height = (int(v) for v in sys.argv[1].split("x"))
    screen = Control((), "screen", "", (0, 0, width, height), ())
    Atspi.set_timeout(5000, 5000)
    tree = wait_for_tree()
    if tree is None:
        print("the station's window never appeared in the accessible tree")
        return 2
    window, controls = tree
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        for c in [window] + controls:
            out.write("%s%s [%s]\n" % ("  " * len(c.path), c, ",".join(c.states)))
    found = problems(screen, window, controls)
    if not found:
        return 0
    print("The layout of the operator screen fails at %dx%d:" % (width, height))
    for line in found:
        print("  " + line)
    print("Every named control on the screen (window %s):" % window)
    for c in controls:
        if c.name.strip() and (c.laid_out() or required_name(c.name) in REQUIRED):
            print("  %s [%s]" % (c, ",".join(c.states)))
    return 1


if __name__ == "__main__":
    sys.exit(main())
