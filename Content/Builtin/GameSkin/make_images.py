#!/usr/bin/env python3
# Draws the built-in GUI skin's images: small rounded panels whose edges the
# styles keep fixed (their borders) while the middle stretches. Run it from
# this folder; the same script writes the same bytes every time.
import struct
import zlib


def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def panel(width, height, fill, edge, radius=2, top=None, mark=None):
    """A rounded rectangle: a one-pixel edge, a fill that darkens downwards
    (or a title band of `top` rows), and an optional check mark."""
    pixels = []
    for y in range(height):
        for x in range(width):
            dx = max(radius - x, x - (width - 1 - radius), 0)
            dy = max(radius - y, y - (height - 1 - radius), 0)
            if dx * dx + dy * dy > radius * radius:
                pixels += [0, 0, 0, 0]
                continue
            inner_dx = max(radius - (x - 1), (x + 1) - (width - 1 - radius), 0) if 0 < x < width - 1 else 99
            inner_dy = max(radius - (y - 1), (y + 1) - (height - 1 - radius), 0) if 0 < y < height - 1 else 99
            on_edge = x in (0, width - 1) or y in (0, height - 1) or inner_dx * inner_dx + inner_dy * inner_dy > radius * radius
            if on_edge:
                pixels += list(edge)
                continue
            colour = list(fill)
            if top is not None and y < top:
                colour = [min(255, c + 40) for c in fill[:3]] + [fill[3]]
            else:
                shade = int(18 * y / max(1, height - 1))
                colour = [max(0, c - shade) for c in fill[:3]] + [fill[3]]
            pixels += colour
    if mark is not None:
        for (mx, my) in mark:
            if 0 <= mx < width and 0 <= my < height:
                i = (my * width + mx) * 4
                pixels[i:i + 4] = [235, 235, 235, 255]
    return pixels


def padded(pixels, width, height, right, bottom):
    """The image with transparent columns at the right and rows at the
    bottom: a style whose border keeps the image's own size draws it once at
    its top left and stretches only the transparent part."""
    out = []
    for y in range(height + bottom):
        for x in range(width + right):
            if x < width and y < height:
                i = (y * width + x) * 4
                out += pixels[i:i + 4]
            else:
                out += [0, 0, 0, 0]
    return out


def check(size):
    points = []
    for i in range(3):
        points += [(3 + i, size // 2 + i - 1), (3 + i, size // 2 + i)]
    for i in range(size - 8):
        points += [(5 + i, size // 2 + 1 - i), (5 + i, size // 2 - i)]
    return points


GREY = (96, 100, 108, 230)
EDGE = (40, 42, 48, 255)
LIGHT = (128, 134, 146, 240)
DARK = (64, 68, 76, 240)
BLUE = (70, 110, 170, 240)
BLUE_LIGHT = (96, 140, 204, 240)
FIELD = (34, 36, 40, 230)

images = {
    "box.png": (12, 12, panel(12, 12, (60, 62, 68, 200), EDGE, 3)),
    "button.png": (12, 12, panel(12, 12, GREY, EDGE, 3)),
    "button hover.png": (12, 12, panel(12, 12, LIGHT, EDGE, 3)),
    "button active.png": (12, 12, panel(12, 12, DARK, EDGE, 3)),
    "button on.png": (12, 12, panel(12, 12, BLUE, EDGE, 3)),
    "button on hover.png": (12, 12, panel(12, 12, BLUE_LIGHT, EDGE, 3)),
    "toggle.png": (16, 16, padded(panel(14, 14, FIELD, (150, 154, 162, 255), 2), 14, 14, 2, 2)),
    "toggle hover.png": (16, 16, padded(panel(14, 14, (50, 52, 58, 230), (190, 194, 202, 255), 2), 14, 14, 2, 2)),
    "toggle active.png": (16, 16, padded(panel(14, 14, DARK, (190, 194, 202, 255), 2), 14, 14, 2, 2)),
    "toggle on.png": (16, 16, padded(panel(14, 14, BLUE, (150, 154, 162, 255), 2, mark=check(14)), 14, 14, 2, 2)),
    "toggle on hover.png": (16, 16, padded(panel(14, 14, BLUE_LIGHT, (190, 194, 202, 255), 2, mark=check(14)), 14, 14, 2, 2)),
    "toggle on active.png": (16, 16, padded(panel(14, 14, DARK, (190, 194, 202, 255), 2, mark=check(14)), 14, 14, 2, 2)),
    "horizontalslider.png": (12, 6, panel(12, 6, FIELD, EDGE, 2)),
    "verticalslider.png": (6, 12, panel(6, 12, FIELD, EDGE, 2)),
    "slider thumb.png": (10, 12, panel(10, 12, LIGHT, EDGE, 2)),
    "slidert humb hover.png": (10, 12, panel(10, 12, (160, 166, 178, 240), EDGE, 2)),
    "slider thumb active.png": (10, 12, panel(10, 12, BLUE_LIGHT, EDGE, 2)),
    "horizontal scrollbar.png": (12, 12, panel(12, 12, FIELD, EDGE, 3)),
    "horizontal scrollbar thumb.png": (12, 12, panel(12, 12, GREY, EDGE, 3)),
    "vertical scrollbar.png": (12, 12, panel(12, 12, FIELD, EDGE, 3)),
    "vertical scrollbar thumb.png": (12, 12, panel(12, 12, GREY, EDGE, 3)),
    "window.png": (16, 24, panel(16, 24, (52, 54, 60, 235), EDGE, 3, top=16)),
    "window on.png": (16, 24, panel(16, 24, (56, 62, 76, 245), (90, 120, 170, 255), 3, top=16)),
    "textfield.png": (8, 8, panel(8, 8, FIELD, (80, 84, 92, 255), 2)),
    "textfield hover.png": (8, 8, panel(8, 8, FIELD, (120, 126, 136, 255), 2)),
    "textfield on.png": (8, 8, panel(8, 8, (26, 28, 34, 240), (96, 140, 204, 255), 2)),
}

for name, (w, h, pixels) in sorted(images.items()):
    png(name, w, h, pixels)
