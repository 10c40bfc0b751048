#!/usr/bin/env python3
"""The title screen's tips read whole at each documented window size.

The tips are drawn in the game's pixel font, sampled without filtering: a
pixel of the font that comes out smaller than a screen pixel, or exactly
one with its edges on the pixel centres, can lose a whole stroke ("harder"
read as "harcer"). Drawn whole at any size of at least one screen pixel, a
text is its font's drawing with rows and columns repeated: with repeated
neighbours merged (glyph by glyph: each is a quad of its own), the
picture's tip is the font's drawing of the tip, merged the same way. Each seed the check runs with brings up one of the
tips; each tip is checked at each size.

usage: tips_whole_check.py PLAYER DATA CONTENT OUT [--sizes 320x480,...] [--seeds 0,1,...]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_rows  # noqa: E402


def font_glyphs(path):
    glyphs, name, rows = {}, None, []
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith("glyph "):
            name, rows = line[6:], []
            glyphs[" " if name == "space" else name] = rows
        elif name is not None and line and set(line) <= {"#", "."}:
            rows.append(line)
    return glyphs


def drawing(text, glyphs):
    """The text as the font draws it: glyphs side by side, a paper column between."""
    height = max(len(g) for g in glyphs.values())
    out = [""] * height
    for i, ch in enumerate(text):
        g = glyphs[ch]
        for r in range(height):
            out[r] += (g[r] if r < len(g) else "." * len(g[0])) + ("." if i < len(text) - 1 else "")
    return out


def merged(grid):
    """The text's marks, one for each run of inked columns (a glyph, or a
    part of one), its blank rows left out: repeated neighbouring rows, then
    columns, merged into one. Each glyph is drawn on a quad of its own, so
    its rows repeat (and its foot falls) its own way; within one glyph rows
    and columns repeat as a whole."""
    ink_rows = [i for i, r in enumerate(grid) if "#" in r]
    if not ink_rows:
        return []
    rows = grid[ink_rows[0]:ink_rows[-1] + 1]
    cols = ["".join(r[c] for r in rows) for c in range(len(rows[0]))]
    marks, run = [], []
    for c in cols + ["." * len(rows)]:
        if "#" in c:
            run.append(c)
        elif run:
            run = [x for i, x in enumerate(run) if i == 0 or x != run[i - 1]]
            lines = [line for line in ("".join(x[r] for x in run) for r in range(len(rows))) if "#" in line]
            marks.append(tuple(x for i, x in enumerate(lines) if i == 0 or x != lines[i - 1]))
            run = []
    return marks


def tip_band(path):
    """The lowest band of rows holding the tips' ink (light grey, not the buttons' orange), as '#'/'.' rows."""
    rows, channels = png_rows.pixels(path)
    width = len(rows[0]) // channels

    def ink(row, x):
        r, g, b = row[x * channels:x * channels + 3]
        return min(r, g, b) > 140 and max(r, g, b) - min(r, g, b) < 40

    marks = ["".join("#" if ink(row, x) else "." for x in range(width)) for row in rows]
    y = len(marks) - 1
    while y >= 0 and "#" not in marks[y]:
        y -= 1
    end = y + 1
    # A blank gap of more than a few rows ends the band (letters' parts are
    # never that far apart).
    gap = 0
    while y >= 0 and gap < 4:
        gap = gap + 1 if "#" not in marks[y] else 0
        y -= 1
    return marks[y + gap + 1:end]


def main():
    parser = argparse.ArgumentParser(description="The title tips read whole at each window size.")
    parser.add_argument("player")
    parser.add_argument("data")
    parser.add_argument("content")
    parser.add_argument("out")
    parser.add_argument("--sizes", default="320x480,640x960,480x320")
    parser.add_argument("--seeds", default="0,1,2,6", help="seeds that bring up each tip once")
    a = parser.parse_args()

    glyphs = font_glyphs(os.path.join(a.content, "Fonts/Pixel.txt"))
    tips = {}
    for line in open(os.path.join(a.content, "Text/en.txt"), encoding="utf-8"):
        key, _, text = line.rstrip("\n").partition("\t")
        if key.startswith("menu.tip."):
            tips[key] = text
    references = {key: merged(drawing(text, glyphs)) for key, text in tips.items()}
    if len(references) < 2:
        print("FAILED: no tips in %s" % a.content)
        return 1

    os.makedirs(a.out, exist_ok=True)
    env = dict(os.environ, LP_NATIVE_VECTOR_WIDTH="128")
    failures, seen = [], {}
    for size in a.sizes.split(","):
        for seed in a.seeds.split(","):
            base = os.path.join(a.out, "%s-seed%s" % (size, seed))
            with open(base + ".input", "w") as f:
                f.write("seed %s\n" % seed)
            # The title is up 3.4 s into the game.
            run = subprocess.run([a.player, "--data", a.data, "--headless", "--size", size, "--frames", "40",
                                  "--fixed-step", "0.1", "--input-script", base + ".input", "--screenshot", base + ".png"],
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if run.returncode != 0 or not os.path.exists(base + ".png"):
                print("FAILED: %s seed %s: the player ended with %d:\n%s" % (size, seed, run.returncode, run.stdout))
                return 1
            band = tip_band(base + ".png")
            shown = merged(band)
            # The tip it is: the one it draws; a damaged one, the one with
            # as many marks or nearest that.
            exact = [k for k in references if references[k] == shown]
            key = exact[0] if exact else min(references, key=lambda k: (abs(len(references[k]) - len(shown)), k))
            seen.setdefault(key, []).append(size)
            if shown != references[key]:
                failures.append("%s seed %s: \"%s\" is not whole (%s.png):\n%s" % (size, seed, tips[key], base, "\n".join(band)))
            else:
                print("%s seed %s: \"%s\" whole" % (size, seed, tips[key]))
    for size in a.sizes.split(","):
        missing = [k for k in references if size not in seen.get(k, [])]
        if missing:
            failures.append("%s: the seeds brought up no %s" % (size, ", ".join(sorted(missing))))
    for f in failures:
        print("FAILED: " + f)
    if failures:
        return 1
    print("tips whole: %d tips at %d sizes" % (len(references), len(a.sizes.split(","))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
