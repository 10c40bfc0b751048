#!/usr/bin/env python3
# Whether two PNG pictures of the same size show the same screen drawn into
# buffers of other depths: a window draws into the data's 16-bit buffer,
# dithered, headless into 8 bits a channel, so most pixels differ by a few
# steps (at most TOLERANCE a channel) and a few edge pixels of text may fall
# on the next row (at most FRACTION of the pixels differ by more). A screen
# with anything else on it, or anything moved, differs in far more.
#   pictures_alike.py A.png B.png [TOLERANCE [FRACTION]]
import sys

from png_rows import pixels


def load(path):
    rows, channels = pixels(path)
    width = len(rows[0]) // channels if rows else 0
    return width, len(rows), [[line[x:x + 3] for x in range(0, len(line), channels)] for line in rows]


first, second = load(sys.argv[1]), load(sys.argv[2])
tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 16
fraction = float(sys.argv[4]) if len(sys.argv) > 4 else 0.002
if first[:2] != second[:2]:
    print("the pictures are %dx%d and %dx%d" % (first[0], first[1], second[0], second[1]))
    sys.exit(1)
worst, where, beyond = 0, None, 0
for y, (row_a, row_b) in enumerate(zip(first[2], second[2])):
    for x, (pa, pb) in enumerate(zip(row_a, row_b)):
        d = max(abs(pa[k] - pb[k]) for k in range(3))
        if d > tolerance:
            beyond += 1
        if d > worst:
            worst, where = d, (x, y)
if beyond > fraction * first[0] * first[1]:
    print("%d pixels differ by more than %d (the most, by %d, at %d,%d)" % (beyond, tolerance, worst, where[0], where[1]))
    sys.exit(1)
