#!/usr/bin/env python3
# Whether two PNG pictures of the same size show the same screen drawn into
# buffers of other depths: a window draws into the data's 16-bit buffer,
# dithered, headless into 8 bits a channel, so most pixels differ by a few
# steps (at most TOLERANCE a channel) and a few edge pixels of text may fall
# on the next row (at most FRACTION of the pixels differ by more). A screen
# with anything else on it, or anything moved, differs in far more.
#   pictures_alike.py A.png B.png [TOLERANCE [FRACTION]]
import struct
import sys
import zlib


def load(path):
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        length, = struct.unpack(">I", data[pos:pos + 4])
        kind, chunk = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError("%s: only 8-bit RGB or RGBA pictures" % path)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, bpp = zlib.decompress(idat), 3 if colour == 2 else 4
    stride, rows, prev, i = width * bpp, [], bytearray(width * bpp), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([line[x:x + 3] for x in range(0, stride, bpp)])
        prev = line
    return width, height, rows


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
