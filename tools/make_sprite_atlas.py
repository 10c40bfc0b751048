#!/usr/bin/env python3
"""Writes the GUI kit's test atlas: 256 x 256 RGBA, a 4 x 4 grid of 64-texel
cells, each a colour of its own with a light border and a dark mark in its
top-left quarter, so that a wrongly mirrored or flipped quad shows.
usage: make_sprite_atlas.py OUT.png"""
import argparse
import os
import struct
import sys
import zlib

SIZE, CELL = 256, 64
COLOURS = [
    (230, 60, 60), (240, 150, 40), (240, 220, 60), (120, 200, 60),
    (40, 170, 110), (40, 190, 200), (60, 120, 230), (110, 80, 220),
    (180, 70, 210), (230, 80, 160), (150, 110, 80), (120, 120, 120),
    (200, 200, 200), (90, 150, 170), (170, 190, 110), (250, 250, 250),
]


def pixel(x, y):
    col, row = x // CELL, y // CELL  # row 0 is the top of the image
    cx, cy = x % CELL, y % CELL
    r, g, b = COLOURS[row * 4 + col]
    if cx < 2 or cy < 2 or cx >= CELL - 2 or cy >= CELL - 2:
        return (255, 255, 255, 255)
    if 8 <= cx < 24 and 8 <= cy < 24:
        return (20, 20, 20, 255)
    return (r, g, b, 255)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0] + "..",
                                     usage="make_sprite_atlas.py OUT.png")
    parser.add_argument("out", metavar="OUT.png", help="the picture to write")
    out = parser.parse_args().out
    # A name that looks like an option was a mistyped one, not a file name.
    if out.startswith("-"):
        parser.error("%s is not a file name (names beginning with - are taken for options)" % out)
    folder = os.path.dirname(os.path.abspath(out))
    if not os.path.isdir(folder):
        parser.error("there is no folder %s to write %s in" % (folder, out))
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    try:
        with open(out, "wb") as f:
            f.write(png)
    except OSError as e:
        print("make_sprite_atlas.py: cannot write %s: %s" % (out, e.strerror or e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
