#!/usr/bin/env python3
"""Level failures x the screens that load a level: no case may leave a screen
that takes no press.

Each row copies the game's data folder, makes one level fail (its file
removed, its name changed in the level list in mainData, or its file's
header damaged, or its objects made unreadable behind a header that reads:
their local IDs moved out of the range a load can give), and plays the game
headless from fresh preferences to the screen that loads that level, with
the game's trace on (VEXEL_GAME_TRACE). The row passes when the game went
back to the screen it left (a screen ready after the failed load), not into
a level it passed through on its way there, and a press there led somewhere
(a screen change after it), and the player exited 0 with the file named
(the tutorial, which the first start only passes through on its way to the
race, is passed by: the race comes, its file named); or,
for the levels start-up loads (the loading level, the menu), when the game
said so and ended by itself with status 1: it never showed its first screen.

  level_failures_check.py --player P --data D --out OUT [--all] [--jobs N]

Without --all it runs a sample: each screen and each failure at least once.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

STEP = 0.016666667
# The demo's presses (demo.input, 320 x 480 points): RACE on the title
# screen, vehicle 1, its PLAY (the first start goes to the tutorial), the
# tutorial's pages.
TO_PLAY = [(223, 160, 218), (302, 232, 212), (363, 160, 398)]
TUTORIAL_TAPS = [(643, 160, 240), (883, 160, 240), (1053, 160, 240)]
# Each screen: the level it loads, that level's file, the presses that reach
# the load, the press made once the game is back (frame, x, y: RACE on the
# title screen the tutorial's end goes back to), the frames.
SCREENS = {
    "start-up": ("Menu", "level1", [], None, 600),
    "start-up loading level": ("Loader", "level0", [], None, 600),
    "vehicle select": ("Tutorial", "level6", TO_PLAY, (700, 160, 218), 900),
    "tutorial": ("Race", "level2", TO_PLAY + TUTORIAL_TAPS, (1500, 160, 218), 1700),
}
# A level list without the tutorial is a build without it: the first start
# goes straight to the race, as the game does for such a build; a tutorial
# whose file cannot be loaded is passed by the same way (its file named),
# and the first start still owes it.
ROUTES = {("vehicle select", f): "Race" for f in ("missing", "unlisted", "damaged", "hollow")}
FAILURES = ("missing", "unlisted", "damaged", "hollow")
# The loading level is loaded by start-up before the game reads its level
# list's names: only its file can be taken away.
ONLY = {"start-up loading level": ("missing",)}
# A level the game passes through on its way to another (the tutorial on the
# first start's way to the race), by the screen it begins with: a failed
# load after it goes back to where the player was before it.
PASSED = {"tutorial": ("Tutorial", "TutorialStart")}
SAMPLE = [("start-up", "damaged"), ("vehicle select", "missing"), ("tutorial", "unlisted"), ("start-up loading level", "missing"),
          ("vehicle select", "hollow")]
ENDS_NOTICE = "could not be loaded: the game cannot go on without it and ends."
BACK_NOTICE = "could not be loaded: the game goes back to where it was."


def click(frame, x, y):
    return ["%d mouse-down %d %d 0" % (frame, x, y), "%d mouse-up %d %d 0" % (frame + 3, x, y)]


def unlist(main_data, level):
    """Changes the level's name in mainData's level list (after "Track3", the
    list's entry before the tutorial, or among the first names)."""
    with open(main_data, "rb") as f:
        data = bytearray(f.read())
    name = level.encode()
    start = data.find(b"Startup")
    at = data.find(name, start)
    # The list's own entry: the first after "Startup" that stands alone
    # (a length before it, no letter after it).
    while at >= 0 and (data[at + len(name)] in b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" or
                       int.from_bytes(data[at - 4:at], "little") != len(name)):
        at = data.find(name, at + 1)
    if start < 0 or at < 0:
        return False
    data[at] = ord("X")
    with open(main_data, "wb") as f:
        f.write(data)
    return True


def make_data(source, folder, failure, level_file, level):
    changed = "mainData" if failure == "unlisted" else level_file
    for root, _, files in os.walk(source):
        rel = os.path.relpath(root, source)
        os.makedirs(os.path.join(folder, rel), exist_ok=True)
        for name in files:
            src, dest = os.path.join(root, name), os.path.join(folder, rel, name)
            if os.path.normpath(os.path.join(rel, name)) == changed:
                shutil.copyfile(src, dest)
            else:
                try:
                    os.link(src, dest)
                except OSError:
                    shutil.copyfile(src, dest)
    path = os.path.join(folder, changed)
    if failure == "missing":
        os.remove(path)
    elif failure == "unlisted":
        if not unlist(path, level):
            return "the level list in mainData does not hold %s" % level
    elif failure == "hollow":
        if not hollow(path):
            return "%s is not a data file whose objects can be moved out of range" % level_file
    else:
        with open(path, "r+b") as f:
            f.write(b"\xff" * 32)
    return ""


def hollow(path):
    """Moves every local ID in the file's object table out of the range a
    load can give: the header and the table still read, no object does."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if len(data) < 20:
        return False
    metadata_size, file_size, version = struct.unpack(">3I", data[:12])
    if version != 9 or file_size != len(data) or data[16] != 0:
        return False
    at = data.index(b"\0", 20) + 1
    _, type_trees, wide, count = struct.unpack("<4I", data[at:at + 16])
    if type_trees != 0 or wide != 0 or not count or at + 16 + count * 20 > 20 + metadata_size:
        return False
    at += 16
    for i in range(count):
        local_id, = struct.unpack_from("<I", data, at + i * 20)
        struct.pack_into("<I", data, at + i * 20, 0x40000000 + local_id)
    with open(path, "wb") as f:
        f.write(data)
    return True


def notes(trace):
    """(time, what) of each line of the game's trace."""
    found = []
    for line in trace.splitlines():
        time, _, what = line.partition(" ")
        try:
            found.append((float(time), what))
        except ValueError:
            pass
    return found


def judge(screen, failure, status, output, trace):
    level, level_file, _, press, frames = SCREENS[screen]
    problems = []
    if status != (1 if press is None else 0):
        problems.append("status %s" % status)
    route = ROUTES.get((screen, failure))
    # An unlisted tutorial is never asked for; one that cannot be loaded is,
    # and the race comes in its place.
    if route and failure == "unlisted":
        level = route
    if failure != "unlisted" and level_file not in output and "'mainData'" not in output:
        problems.append("no line names the file")
    if press is None:
        ran = re.findall(r"^frames: (\d+),", output, re.M)
        if ENDS_NOTICE not in output:
            problems.append("the game did not say it cannot go on")
        if not ran or int(ran[-1]) >= frames:
            problems.append("the game did not end by itself: stranded on its start screen")
        return problems
    if not route and BACK_NOTICE not in output:
        problems.append("no notice of the way back")
    steps = notes(trace)
    loads = [i for i, (_, what) in enumerate(steps) if what.startswith("load ") and level in what.split(" ", 1)[1].split(",")]
    if not loads:
        return problems + ["the load of %s was never asked for: the case checked nothing" % level]
    after = steps[loads[-1] + 1:]
    if not any(what.startswith(("ready ", "enter ")) for _, what in after):
        return problems + ["no screen came after the load of %s: stranded on LOADING" % level]
    passed = PASSED.get(screen)
    if passed and any(what == "enter " + passed[1] for _, what in after):
        problems.append("the game went back into %s, which it had passed through" % passed[0])
    if route:
        if not any(what == "enter " + route for _, what in after):
            problems.append("the %s did not come after the load of %s" % (route, level))
        return problems
    press_time = press[0] * STEP
    if not any(time > press_time and what.startswith(("ready ", "enter ", "load ")) for time, what in after):
        problems.append("the press at frame %d led nowhere" % press[0])
    return problems


def run(player, data, screen, failure, scratch):
    level, level_file, presses, press, frames = SCREENS[screen]
    folder = tempfile.mkdtemp(prefix="vexel-level-failure-", dir=scratch)
    try:
        why = make_data(data, os.path.join(folder, "Data"), failure, level_file, level)
        if why:
            return screen, failure, [why], ""
        script = ["1 tilt 0 0 -1"]
        for frame, x, y in presses + ([press] if press else []):
            script += click(frame, x, y)
        with open(os.path.join(folder, "input.txt"), "w") as f:
            f.write("\n".join(script) + "\n")
        home = os.path.join(folder, "home")
        os.makedirs(home)
        trace_path = os.path.join(folder, "trace.txt")
        env = dict(os.environ, XDG_DATA_HOME=home, XDG_CACHE_HOME=home + "-cache", LP_NATIVE_VECTOR_WIDTH="128",
                   VEXEL_GAME_TRACE=trace_path)
        command = [player, "--data", os.path.join(folder, "Data"), "--headless", "--fixed-step", str(STEP),
                   "--frames", str(frames), "--input-script", os.path.join(folder, "input.txt")]
        try:
            done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, cwd=folder,
                                  timeout=600)
            status, output = done.returncode, done.stdout.decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            return screen, failure, ["hung"], ""
        trace = open(trace_path).read() if os.path.exists(trace_path) else ""
        return screen, failure, judge(screen, failure, status, output, trace), output
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--player", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--all", action="store_true", help="every failure at every screen (else a sample)")
    parser.add_argument("--jobs", type=int, default=3)
    args = parser.parse_args()
    if not os.access(args.player, os.X_OK):
        parser.error("--player %s is not a program that can be run" % args.player)
    if not os.path.isfile(os.path.join(args.data, "mainData")):
        parser.error("--data %s is not a data folder (it has no mainData)" % args.data)
    os.makedirs(args.out, exist_ok=True)
    rows = [(s, f) for s in SCREENS for f in ONLY.get(s, FAILURES)] if args.all else SAMPLE
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(args.jobs, 4))) as pool:
        futures = [pool.submit(run, os.path.abspath(args.player), os.path.abspath(args.data), s, f, args.out) for s, f in rows]
        for future in futures:
            results.append(future.result())
    failed = 0
    for screen, failure, problems, output in results:
        verdict = "; ".join(problems) or "pass"
        print("%s\t%s\t%s" % (screen, failure, verdict))
        if problems:
            failed += 1
            with open(os.path.join(args.out, "%s-%s.txt" % (screen.replace(" ", "-"), failure)), "w") as f:
                f.write(output)
    print("level failures: %d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed or not results else 0


if __name__ == "__main__":
    sys.exit(main())
