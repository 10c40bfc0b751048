#!/usr/bin/env python3
# Prints the demo's preferences that its golden values cover: vehicle 1's
# best score and the runs played (statistic 5's all-time total), one
# "name value" a line, from the player's preferences file (little-endian:
# "VXPF", version, count, then kind, key and value per entry, then a
# checksum).
#   demo_prefs.py PREFS_FILE
import struct
import sys

WANTED = [("vehicle1", "vehicle1"), ("stat.total.5", "RUNS_PLAYED")]


def read(path):
    """Every entry of the preferences file, by key (numbers as numbers)."""
    data = open(path, "rb").read()
    if data[:4] != b"VXPF":
        raise ValueError("not a preferences file")
    count, = struct.unpack_from("<I", data, 8)
    pos, values = 12, {}
    for _ in range(count):
        kind, length = struct.unpack_from("<BI", data, pos)
        pos += 5
        key = data[pos:pos + length].decode("utf-8")
        pos += length
        if kind == 1:
            value, = struct.unpack_from("<q", data, pos)
            pos += 8
        elif kind == 2:
            value = data[pos]
            pos += 1
        elif kind == 3:
            value, = struct.unpack_from("<f", data, pos)
            pos += 4
        elif kind == 4:
            n, = struct.unpack_from("<I", data, pos)
            value = data[pos + 4:pos + 4 + n].decode("utf-8")
            pos += 4 + n
        else:
            raise ValueError("entry %r of unknown kind %d" % (key, kind))
        values[key] = value
    return values


if __name__ == "__main__":
    values = read(sys.argv[1])
    for key, name in WANTED:
        value = values.get(key, "missing")
        print("%s %s" % (name, "%g" % value if isinstance(value, float) else value))
