"""Reads the operator screen off screenshots of the station under Xvfb.

  screen_check.py show REFERENCE FRAME
      The fireworks on FRAME: pixels that differ from REFERENCE (the same screen without
      a show) and have a vivid colour. The screen's own changes during a run (the run
      button's colour, the checkpoint indicators) are a few hues; a show's particles have
      random colours, so they fill most of the twelve hue sectors. Prints
      "show PIXELS SECTORS TOP BOTTOM" (TOP, BOTTOM: the rows of the highest and lowest
      such pixel, counted from the top) when at least MIN_SECTORS sectors hold at least
      MIN_PER_SECTOR pixels each, else "none PIXELS SECTORS". The title bar (the top
      TITLE_BAR rows) is left out: its PLC link shows the round-trip time of every poll,
      whose digits are drawn with coloured sub-pixel edges.

  screen_check.py button FRAME
      The run state: "COLOUR-LENGTH" for a green, orange or red band at least 40 rows
      high across the left of the window (the 300 px inside a 12 px margin, which the
      run state's box covers in every language), LENGTH "short" for a verdict ("OK!") and
      "long" for a word or sentence, by the width of its black lettering; "none" without
      such a band.
"""
import sys
from PIL import Image, ImageChops

SECTORS = 12
MIN_SECTORS = 8
MIN_PER_SECTOR = 150
TITLE_BAR = 64


def channel_max(image):
    r, g, b = image.split()
    return ImageChops.lighter(ImageChops.lighter(r, g), b)


def channel_min(image):
    r, g, b = image.split()
    return ImageChops.darker(ImageChops.darker(r, g), b)


def threshold(band, test):
    return band.point(lambda v: 255 if test(v) else 0)


def show(reference_path, frame_path):
    reference = Image.open(reference_path).convert("RGB")
    frame = Image.open(frame_path).convert("RGB")
    changed = threshold(channel_max(ImageChops.difference(frame, reference)), lambda v: v > 60)
    hue, saturation, value = frame.convert("HSV").split()
    vivid = ImageChops.multiply(threshold(saturation, lambda v: v > 100),
                                threshold(value, lambda v: v > 80))
    mask = ImageChops.multiply(changed, vivid)
    mask.paste(0, (0, 0, mask.width, min(TITLE_BAR, mask.height)))
    histogram = hue.histogram(mask=mask)
    per_sector = [sum(histogram[i * 256 // SECTORS:(i + 1) * 256 // SECTORS]) for i in range(SECTORS)]
    pixels = sum(per_sector)
    sectors = sum(1 for n in per_sector if n >= MIN_PER_SECTOR)
    if sectors >= MIN_SECTORS:
        _, top, _, bottom = mask.getbbox()
        print("show", pixels, sectors, top, bottom - 1)
    else:
        print("none", pixels, sectors)


def button(frame_path):
    frame = Image.open(frame_path).convert("RGB")
    w, h = frame.size
    x0, x1 = 12, min(w - 12, 12 + 300)
    column = frame.crop((x0, 0, x1, h))
    colours = {"green": (0, 160, 0), "orange": (255, 165, 0), "red": (255, 0, 0)}
    best = None
    for name, ref in colours.items():
        solid = Image.new("RGB", column.size, ref)
        near = threshold(channel_max(ImageChops.difference(column, solid)), lambda v: v <= 8)
        rows = list(near.resize((1, h), Image.BOX).getdata())
        start = None
        for y, share in enumerate(rows + [0]):
            if share >= 0.6 * 255:
                start = y if start is None else start
                continue
            if start is not None and y - start >= 40 and (best is None or y - start > best[2] - best[1]):
                best = (name, start, y)
            start = None
    if not best:
        print("none")
        return
    name, top, bottom = best
    lettering = threshold(channel_max(column.crop((0, top, x1 - x0, bottom))), lambda v: v <= 60)
    box = lettering.getbbox()
    width = box[2] - box[0] if box else 0
    print("%s-%s" % (name, "short" if 0 < width < 160 else "long"), "(%d px of lettering)" % width)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "show":
        show(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "button":
        button(sys.argv[2])
    else:
        sys.exit(__doc__)
