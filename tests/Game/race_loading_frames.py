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
import sys

from png_rows import pixels

SKY = (155, 178, 205)  # the race camera's clear colour, 0.6 0.7 0.8, as drawn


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
