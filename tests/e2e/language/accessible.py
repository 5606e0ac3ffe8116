"""The station's controls by their accessible names, over the accessibility bus (AT-SPI).

  accessible.py wake             starts the session's accessibility bus
  accessible.py centre NAME ROLE prints "X Y", the screen centre of the shown control NAME
                                 of the role ROLE ("push button", "menu item", "text",
                                 or "any")
  accessible.py shown NAME ROLE  succeeds when such a control is shown

A control counts as shown when it has an area on the screen (hidden screens have none).
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def controls(node):
    try:
        yield node
        for i in range(node.get_child_count()):
            yield from controls(node.get_child_at_index(i))
    except gi.repository.GLib.Error:
        return  # a control that went away while it was read


def find(name, role):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        for node in controls(desktop.get_child_at_index(i)):
            try:
                if node.get_name() != name or role not in ("any", node.get_role_name()):
                    continue
                area = node.get_extents(Atspi.CoordType.SCREEN)
            except gi.repository.GLib.Error:
                continue
            if area.width > 0 and area.height > 0:
                return area
    return None


def main(argv):
    if argv[1] == "wake":
        Atspi.get_desktop(0).get_child_count()
        return 0
    area = find(argv[2], argv[3])
    if area is None:
        return 1
    if argv[1] == "centre":
        print(area.x + area.width // 2, area.y + area.height // 2)
    return 0


sys.exit(main(sys.argv))
