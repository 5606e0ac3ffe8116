"""Checks one screen, dialog, menu or view of the running station through its
accessibility tree (AT-SPI): every control it must show is there, by its name in the
station's language; every named control lies wholly inside the window, is shown (its
geometry there from the first time it is shown), and covers no other unless one holds the
other; the images hold nothing at all; every button tells its enabled state as it is.
Controls a list or a scrolling grid has scrolled out of sight are left out.

Usage: check_layout.py WIDTHxHEIGHT TREE_FILE SCREEN [LANGUAGE]
SCREEN: operator_start (before any lookup: the drawing tools disabled), operator (after a
lookup of 512 that the PLC called), lines, products, history, settings, menu.
Waits (bounded) until the tree has every required control and has stopped changing;
writes the tree to TREE_FILE; prints what is wrong and exits 1, or exits 0 when it is
right. Exit 2: no usable tree in time.
"""
import os
import re
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import texts  # noqa: E402

WAIT_SECONDS = 30


def exact(value):
    return "^" + re.escape(value) + "$"


def any_of(*patterns):
    return "|".join("(?:%s)" % p for p in patterns)


def machine_strip(lang):
    """What the strip over the browsing screens and the history view shows."""
    t = lambda k: exact(texts.text(k, lang))  # noqa: E731
    return [
        ("machine status", t("machine_status")),
        ("run state", "^" + re.escape(texts.text("run_state", lang)) + ": "),
    ] + link_and_programs(lang)


def link_and_programs(lang):
    p = lambda k: texts.pattern(k, lang)  # noqa: E731
    return [
        ("PLC link", any_of(p("plc_link_online"), p("plc_link_online_band"), p("plc_link_offline"),
                            p("plc_link_waiting"),
                            p("plc_link_silent"))),
        ("PLC program", any_of(p("plc_program_same"), p("plc_program_only"),
                               p("plc_program_differs"), p("plc_program_unknown"))),
    ]


def operator(lang):
    t = lambda k: exact(texts.text(k, lang))  # noqa: E731
    required = [(k, t(k)) for k in (
        "browse_lines", "setup_image", "qr_code", "product", "search_program", "hint_text",
        "button_text", "plc_ready", "prepare", "start_run", "settings", "language",
        "history", "add_mark", "remove_marks", "hide_marks")]
    required.append(("last message",
                     "^" + re.escape(texts.text("last_message", lang)) + "(: .*)?$"))
    required += link_and_programs(lang)
    for n in range(1, 21):
        required.append(("checkpoint %d" % n, any_of(
            exact(texts.text("checkpoint_passed", lang, n)),
            exact(texts.text("checkpoint_not_passed", lang, n)))))
    return required


def screens(lang):
    t = lambda k: exact(texts.text(k, lang))  # noqa: E731
    tools = [texts.text(k, lang) for k in ("add_mark", "remove_marks", "hide_marks")]
    # Before a lookup: no picture, no QR code, the run state whatever the first poll said.
    start = [r for r in operator(lang) if r[0] not in ("setup_image", "qr_code", "plc_ready")]
    return {
        "operator_start": {"required": start, "disabled": tools},
        "operator": {"required": operator(lang)},
        "lines": {"required": [("back", t("back"))] + machine_strip(lang)
                  + [(line, exact(line)) for line in ("P110", "P300", "P400")]},
        "products": {"required": [(k, t(k)) for k in (
            "back_to_lines", "search_product", "program_header", "product_header",
            "product_title")] + machine_strip(lang)},
        "history": {"root": ("dialog", None),
                    "required": [(k, t(k)) for k in (
                        "close", "history_per_hour", "history_cycle", "history_latest")]
                    + machine_strip(lang)},
        "settings": {"root": ("dialog", None),
                     "required": [(k, t(k)) for k in (
                         "setting_dir_hint_text", "browse_images", "enter_product_file_path",
                         "browse_workbook")]
                     + [(v, exact(v)) for v in ("QR code type:", "Program number",
                                                "Product Name", "CANCEL", "SAVE")]},
        "menu": {"root": ("popup menu", None),
                 "required": [(v, exact(v)) for v in texts.LANGUAGES],
                 "checked": [lang]},
    }


# Pictures, which no other control may cover, not even one inside them.
def image_names(lang):
    return {texts.text("setup_image", lang), texts.text("qr_code", lang)}


class Control:
    def __init__(self, node, path, role, name, rect, states):
        self.node, self.path, self.role, self.name = node, path, role, name
        self.x, self.y, self.w, self.h = rect
        self.states = states

    def __str__(self):
        return "%s '%s' (%d,%d %dx%d)" % (self.role, self.name, self.x, self.y, self.w, self.h)

    def key(self):
        # Names that carry the round-trip time or the time of a message change from one
        # look to the next without any change of the layout.
        name = re.sub(r"\d+ ms|\d\d:\d\d:\d\d", "", self.name)
        return (self.path, self.role, name, self.x, self.y, self.w, self.h, self.states)

    def laid_out(self):
        """Qt gives an empty rectangle to an item that is not visible or fully transparent."""
        return self.w > 0 and self.h > 0

    def shown(self):
        return self.laid_out() and {"visible", "showing"} <= set(self.states)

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
    return Control(node, path, node.get_role_name(), node.get_name() or "",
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


def in_root(controls, spec):
    """The controls of the screen: all of them, or those of its dialog, menu or view."""
    root = spec.get("root")
    if not root:
        return controls
    role, name = root
    holders = [c for c in controls if c.role == role and (name is None or c.name == name)
               and c.shown()]
    if not holders:
        return []
    holder = holders[-1]
    return [holder] + [c for c in controls if holder.holds(c)]


def missing(controls, spec):
    named = [c.name for c in controls if c.name.strip() and c.shown()]
    return [label for label, regex in spec["required"]
            if not any(re.search(regex, n) for n in named)]


def wait_for_tree(spec):
    """The tree once it holds every required control and two looks in a row agree."""
    deadline = time.monotonic() + WAIT_SECONDS
    last = None
    tree = None
    while time.monotonic() < deadline:
        try:
            tree = snapshot()
        except GLib.Error:
            tree = None
        if tree:
            keys = [c.key() for c in [tree[0]] + tree[1]]
            if not missing(in_root(tree[1], spec), spec) and last == keys:
                return tree
            last = keys
        time.sleep(0.5)
    return tree


def scrolled(c, controls, window):
    """Whether `c` lies in a list or grid that scrolls, not wholly in its sight: held by a
    list, or by a part that reaches beyond the window while a scroll bar is shown."""
    scrolling = any(s.role == "scroll bar" and s.shown() for s in controls)
    for s in controls:
        if not (s is c or s.holds(c)) or c.inside(s) and c.inside(window):
            continue
        if s.role == "list" or (scrolling and s.laid_out() and not s.inside(window)):
            return True
    return False


def problems(screen, window, controls, spec, lang):
    found = []
    if not window.inside(screen):
        found.append("the window %s is not inside the screen %s" % (window, screen))
    for label in missing(controls, spec):
        found.append("missing: no control '%s' shown in the accessible tree" % label)
    named = [c for c in controls if c.name.strip()]
    # A control of another screen is invisible with an empty rectangle; one with a real
    # rectangle that is not shown is on this screen, hidden.
    for c in named:
        if c.laid_out() and c.overlaps(window) and not c.shown() and not spec.get("root") \
                and not scrolled(c, controls, window):
            found.append("hidden: %s [%s]" % (c, ",".join(c.states)))
    placed = [c for c in named if c.shown() and not scrolled(c, controls, window)]
    for c in placed:
        if not c.inside(window):
            found.append("outside the window %s: %s" % (window, c))
    images = image_names(lang)
    for i, a in enumerate(placed):
        for b in placed[i + 1:]:
            if not a.overlaps(b):
                continue
            nested = a.holds(b) or b.holds(a)
            if nested and not (a.role == "image" or a.name in images
                               or b.role == "image" or b.name in images):
                continue
            found.append("overlap: %s and %s" % (a, b))
    disabled = set(spec.get("disabled", []))
    for c in placed:
        if c.role != "push button":
            continue
        enabled = "enabled" in c.states and "sensitive" in c.states
        if c.name in disabled and enabled:
            found.append("told enabled while disabled: %s" % c)
        if c.name not in disabled and not enabled:
            found.append("told disabled: %s" % c)
    for name in spec.get("checked", []):
        if not any(c.name == name and "checked" in c.states for c in placed):
            found.append("not told checked: '%s'" % name)
    for c in placed:
        if c.name in texts.LANGUAGES and c.name not in spec.get("checked", []) \
                and "checked" in c.states and spec.get("checked"):
            found.append("told checked: %s" % c)
    return found


def main():
    width, height = (int(v) for v in sys.argv[1].split("x"))
    name = sys.argv[3]
    lang = sys.argv[4] if len(sys.argv) > 4 else "English"
    spec = screens(lang)[name]
    screen = Control(None, (), "screen", "", (0, 0, width, height), ())
    Atspi.set_timeout(5000, 5000)
    tree = wait_for_tree(spec)
    if tree is None:
        print("the station's window never appeared in the accessible tree")
        return 2
    window, controls = tree
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        for c in [window] + controls:
            out.write("%s%s [%s]\n" % ("  " * len(c.path), c, ",".join(c.states)))
    shown = in_root(controls, spec)
    found = problems(screen, window, shown, spec, lang)
    if not found:
        return 0
    print("The layout of '%s' fails at %dx%d in %s:" % (name, width, height, lang))
    for line in found:
        print("  " + line)
    print("Every named control shown (window %s):" % window)
    for c in shown:
        if c.name.strip() and c.laid_out():
            print("  %s [%s]" % (c, ",".join(c.states)))
    return 1


if __name__ == "__main__":
    sys.exit(main())
