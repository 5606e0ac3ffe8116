"""The colour of a mark on a screenshot of the station.

  pixel.py SHOT X Y    prints "red", "green" or "other R G B" for the 5x5 pixels around
                       the screen point (X, Y): a colour only when every one of them has it
"""
import sys

from PIL import Image


def colour(rgb):
    r, g, b = rgb[:3]
    if r > 220 and g < 40 and b < 40:
        return "red"
    if g > 220 and r < 40 and b < 40:
        return "green"
    return "other %d %d %d" % (r, g, b)


def main(argv):
    image = Image.open(argv[1]).convert("RGB")
    x, y = int(argv[2]), int(argv[3])
    seen = {colour(image.getpixel((x + dx, y + dy))) for dx in range(-2, 3) for dy in range(-2, 3)}
    print(seen.pop() if len(seen) == 1 else "mixed " + colour(image.getpixel((x, y))))
    return 0


sys.exit(main(sys.argv))
