#!/usr/bin/env python3
"""The floor plan of src/ as its include lines draw it: one room per folder (src/main.cpp is
"main"), an arrow from a room to each room it includes, the arrows that run back up the
layers below, and the pairs of rooms that include each other.

Usage: include_layers.py [SOURCE_ROOT]   (default: the checkout this script is in)

The layers, top to bottom: what may include what. A room may include the rooms below it;
the one arrow up that the station is shaped with is the application object creating the
screens (app -> screens).
"""
import collections
import os
import re
import sys

LAYERS = ["main", "check", "screens", "app", "widgets", "history", "plant", "catalogue", "plc",
          "xlsx", "shell"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_of(path):
    parts = path.split(os.sep)
    return parts[1] if len(parts) > 2 else "main"


def arrows(root):
    found = collections.defaultdict(set)
    for folder, _, files in os.walk(os.path.join(root, "src")):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), root)
            with open(os.path.join(root, path), encoding="utf-8") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and "/" in m.group(1):
                        target = m.group(1).split("/")[0]
                        if target != room_of(path):
                            found[(room_of(path), target)].add(f"{path} -> {m.group(1)}")
    return found


def rank(room):
    return LAYERS.index(room) if room in LAYERS else -1


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    found = arrows(root)
    rooms = sorted({r for pair in found for r in pair}, key=rank)
    print("rooms:", ", ".join(rooms))
    for (a, b), lines in sorted(found.items(), key=lambda e: (rank(e[0][0]), rank(e[0][1]))):
        print(f"  {a} -> {b}: {len(lines)}")
    up = [(a, b) for (a, b) in found if rank(a) > rank(b) or rank(a) < 0 or rank(b) < 0]
    print(f"arrows that run back up: {len(up)}")
    for a, b in sorted(up):
        for line in sorted(found[(a, b)]):
            print(f"  {a} -> {b}: {line}")
    mutual = sorted((a, b) for (a, b) in found if (b, a) in found and a < b)
    print(f"pairs that include each other: {len(mutual)}"
          + "".join(f"\n  {a} <-> {b}" for a, b in mutual))


if __name__ == "__main__":
    main()
