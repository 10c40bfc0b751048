#!/usr/bin/env python3
# Looks at the frames FIRST to LAST of a folder of pictures (frameNNNNN.png)
# that go from the loading screen into a race: none may show the race's view
# before its world is built, a picture at least 80 % in the race camera's
# clear colour, the sky, with only the HUD drawn over it. So that the frames
# looked at do span the way into the race, the first must not show the race
# and the last must (a fifth of its pixels the green of the track's ground).
# Prints one line a sky frame, then "race loading: passed" or what failed.
#   race_loading_frames.py FOLDER FIRST LAST
import os
import struct
import sys
import zlib

SKY = (155, 178, 205)  # the race camera's clear colour, 0.6 0.7 0.8, as drawn


def pixels(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), path + ": 8-bit RGB or RGBA only"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * channels
    prev = bytearray(stride)
    out = []
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.append(line)
        prev = line
    return out, channels


def shares(path):
    rows, channels = pixels(path)
    total = sky = green = 0
    for line in rows:
        for i in range(0, len(line), channels * 4):
            r, g, b = line[i], line[i + 1], line[i + 2]
            total += 1
            if abs(r - SKY[0]) <= 4 and abs(g - SKY[1]) <= 4 and abs(b - SKY[2]) <= 4:
                sky += 1
            elif g > r + 10 and g > b + 10:
                green += 1
    return sky / float(total), green / float(total)


folder, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
failed = 0
for n in range(first, last + 1):
    path = os.path.join(folder, "frame%05d.png" % n)
    if not os.path.exists(path):
        print("race loading: no picture %s" % path)
        failed += 1
        continue
    sky, green = shares(path)
    if sky >= 0.8:
        print("race loading: frame %d is the bare sky (%.0f%%)" % (n, 100 * sky))
        failed += 1
    if n == first and green >= 0.2:
        print("race loading: frame %d already shows the race: the frames looked at start too late" % n)
        failed += 1
    if n == last and green < 0.2:
        print("race loading: frame %d does not show the race yet: the frames looked at end too early" % n)
        failed += 1
print("race loading: passed" if failed == 0 else "race loading: %d faults" % failed)
sys.exit(1 if failed else 0)
