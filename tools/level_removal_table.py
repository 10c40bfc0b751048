#!/usr/bin/env python3
"""Level files removed, cut or damaged while the game runs: no change may
strand the game, and none may use up what the game keeps.

Each row plays the game headless from a copy of its data folder on a data
home that has seen the tutorial (made by the table's first run: RACE, vehicle
1, PLAY and a quit once the tutorial shows), with the game's trace on
(VEXEL_GAME_TRACE), and changes level files of the copy at one moment of
the game:

  start     before the player starts (before any load of the level);
  select    as the vehicle selection is ready, before its PLAY;
  race      as the race is entered (its countdown);
  results   as the results screen is ready after the race's crash;
  menu      as the title screen is ready after the results' MENU

(the player stopped, SIGSTOP, while the files change), the files being one
level (the loading level level0, the menu level1, the race level2, vehicle
1's track level3, the tutorial level6), the race and the menu, or every
level (mainData and level0 ... level6). A file is removed, or, in the rows
named FILES:cut and FILES:damaged, cut to half its size or overwritten with
random bytes in place. Then the next presses: RACE, vehicle 1 and PLAY from
the title (PLAY alone at the selection); the pause button and RESTART or
QUIT in the race; REPLAY or MENU on the results.

A row passes when the game either went on and took a press (it came to the
screen the levels left lead to, the race or the title screen, with at most
one notice for the request that failed, and the press made there, the pause
button or RACE, led on), or said that it cannot go on ("... could not be
loaded: the game cannot go on without it and ends.", once, naming the
loading level when it is gone, else the menu) and ended by itself with
status 1, the presses made on the screen under the notice meanwhile (its
own buttons, again and again) leading nowhere: no other load, no other
screen. Which of the two is the row's expectation: the game ends only when
no level it could go to can be loaded (the loading level, which every load
begins with, gone; or the request, the levels it left and the menu all
gone). The tutorial's rows play on a fresh data home, whose first PLAY
would show the tutorial: without it the game goes on to the race, the home
still owes the tutorial (its "firstStart" preference unset), and the next
start, the level back in place, shows it at PLAY and notes it then. No row
may log an exception or leave an old level's interface manager under a new
one. A row proves its set-up: the moment's note came, the files had
changed before the next press (the frame the player was stopped at, by its
pictures), and they were still changed at the end.

  level_removal_table.py --player P --data D --out OUT [--sample] [--row NAME]...
                         [--jobs N] [--keep] [--list]

Prints one line per row ("ok" or "FAIL" and what went wrong, its name and
its expectation), then "level removal: N passed, N failed". A row's folder
in OUT goes when it passes; a failing row's is kept (--keep keeps them
all). Exit status 0 when every row passes, 1 when one does not, 2 when there
was none or for a command line it cannot use.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402
from sweep_harness import PLAIN as STEP, STEER, read_prefs, read_trace  # noqa: E402

# The way to the race from the title screen (320 x 480 points): RACE, vehicle
# 1 on the turntable, PLAY, as frames after the title screen is ready. On a
# home that has seen the tutorial PLAY loads the race.
TITLE_TO_PLAY = [(26, 160, 218), (105, 232, 212), (166, 160, 398)]
# The start's title screen is ready at this frame on every start.
FIRST_TITLE = 197
# The steering (harness.STEER) is held to one side from PLAY on: the race
# takes no steering before its go, then turns into a wall.
PAUSE, RESTART, QUIT = (160, 34), (160, 238), (160, 298)
REPLAY, MENU = (50, 418), (160, 418)
RACE, PLAY = (160, 218), (160, 398)
HELD = 3
# Each moment: the note of the game's trace it comes with, the first frame
# that note counts from, and the frame of the next press. On a home that has
# seen the tutorial (seed 1, steered as above) the vehicle selection is
# ready before its PLAY at 363, the race is entered at frame 371, its
# results are ready at 655 and, after the results' MENU at 760, the title
# screen at 784; the next press comes about a second later. A row whose
# note came after its press fails as such: these frames are then stale.
MENU_AT = 760
MOMENTS = {
    "select": ("ready select", 0, FIRST_TITLE + TITLE_TO_PLAY[-1][0]),
    "race": ("enter Race", 0, 431),
    "results": ("ready results", 0, 715),
    "menu": ("ready start", MENU_AT, 844),
}
# Frames from the request to the press that shows the game took one: within
# the countdown of a race it went back to (the pause button takes no press
# once the race has crashed), after the title screen it went to is ready.
PROBE = 120
# Frames a row runs past its probe; an ending takes its notice's 4 s after
# the screen the request came from has left, and the failed loads.
AFTER = 150
AFTER_ENDING = 400
SHOT_EVERY = 10
# The presses made while an ending's notice shows, as frames after the
# request: the buttons of the screen the request came from, again and
# again (the probe's RACE among them).
ENDING_PRESSES = (40, 70, 160, 190)
# A first start's tutorial shows (its first screen entered) within this many
# frames of PLAY; the start that shows it runs this much longer, then quits.
TUTORIAL_WITHIN = 150
TUTORIAL_SHOWN = "enter TutorialStart"

LEVEL_FILES = ["mainData"] + ["level%d" % i for i in range(7)]
FILES = {
    "loader": ["level0"],
    "menu": ["level1"],
    "race": ["level2"],
    "track": ["level3"],
    "tutorial": ["level6"],
    "race+menu": ["level1", "level2"],
    "every-level": LEVEL_FILES,
}
LOADER, MENU_FILE, TUTORIAL_FILE = "level0", "level1", "level6"
RACE_FILES = ["level2", "level3"]
NEXT = {"start": ["play"], "select": ["play"], "race": ["retry", "menu"], "results": ["retry", "menu"],
        "menu": ["play"]}
# How a file is changed: removed (the row names its files alone), or, in
# place, cut to half its size or overwritten with random bytes.
CHANGES = ("cut", "damaged")
# The levels a file that is there but cannot be read is tried on: one at a
# time, as the removals.
CHANGED_FILES = ("loader", "menu", "race", "track")
# ... at these moments, with these next presses.
CHANGED_AT = (("start", "play"), ("select", "play"), ("race", "retry"), ("results", "menu"))
# The suite's rows: RETRY on the results of a race whose level is gone (back
# to the menu), the loading level gone in a race and the next press (the
# game ends), the race and the menu gone on the results and MENU (nowhere
# left: the game ends), the loading level gone at the vehicle selection and
# PLAY and RACE pressed during the ending (said once, nothing more loaded),
# the first start's tutorial cut (on to the race, and the tutorial at the
# next start).
SAMPLE = ["results/race/retry", "race/loader/menu", "results/race+menu/menu", "select/loader/play",
          "start/tutorial:cut/play"]

ENDS = "could not be loaded: the game cannot go on without it and ends."
# The level an ending names: the loading level when it is gone (every load
# begins with it), else the menu (the last way on).
ENDING_LEVEL = {LOADER: "Loader", MENU_FILE: "Menu"}
NOTICE = re.compile(r"^The level \".*\" could not be loaded: ", re.M)


def rows():
    names = []
    for m in NEXT:
        for f in FILES:
            # The tutorial is loaded only on the way from the selection; the
            # selection's rows take one level at a time.
            if (f == "tutorial" and m not in ("start", "select")) or (m == "select" and f in ("race+menu", "every-level")):
                continue
            names += ["%s/%s/%s" % (m, f, n) for n in NEXT[m]]
    for change in CHANGES:
        names += ["%s/%s:%s/%s" % (m, f, change, n) for f in CHANGED_FILES for m, n in CHANGED_AT]
        names += ["%s/tutorial:%s/play" % (m, change) for m in ("start", "select")]
    return names


def parts(name):
    """(moment, files key, change: "removed", "cut" or "damaged", next press)."""
    moment, files, next_press = name.split("/")
    files, _, change = files.partition(":")
    return moment, files, change or "removed", next_press


def expectation(name):
    """"ends", or the screen the game goes on at: "race" or "title"."""
    moment, files, _, next_press = parts(name)
    gone = set(FILES[files])
    if moment == "start" and ("mainData" in gone or LOADER in gone or MENU_FILE in gone):
        return "ends"
    if LOADER in gone:
        return "ends"
    # The tutorial the first start cannot have is passed by: on to the race.
    if gone == {TUTORIAL_FILE}:
        return "race"
    request = [MENU_FILE] if next_press == "menu" else RACE_FILES
    where = {MENU_FILE: "title"}
    if not gone & set(request):
        return where.get(request[0], "race")
    left = RACE_FILES if moment in ("race", "results") else [MENU_FILE]
    if left != request and not gone & set(left):
        return where.get(left[0], "race")
    return "title" if MENU_FILE not in gone else "ends"


def click(frame, point):
    return [(frame, "mouse-down %d %d 0" % point), (frame + HELD, "mouse-up %d %d 0" % point)]


def way_to_race(title):
    events = []
    for offset, x, y in TITLE_TO_PLAY:
        events += click(title + offset, (x, y))
    return events + [(title + TITLE_TO_PLAY[-1][0] + 2, STEER)]


def change_files(data, files, change, seed):
    """Changes the files in DATA as the row asks; what each then holds
    (None: gone), for the check that they stayed so."""
    held = {}
    rng = random.Random(seed)
    for name in files:
        path = os.path.join(data, name)
        if change == "removed":
            os.remove(path)
            held[name] = None
            continue
        size = os.path.getsize(path)
        # In place: a reader holding the file open sees the change too.
        with open(path, "r+b") as f:
            if change == "cut":
                f.truncate(size // 2)
            else:
                f.write(rng.randbytes(size))
        with open(path, "rb") as f:
            held[name] = f.read()
    return held


def still_changed(data, held):
    """The files that are no longer as the row left them."""
    back = []
    for name, content in held.items():
        path = os.path.join(data, name)
        if content is None:
            if os.path.exists(path):
                back.append(name)
        elif not os.path.isfile(path) or open(path, "rb").read() != content:
            back.append(name)
    return back


def first_start_noted(home):
    """The home's "firstStart" preference (None: not there)."""
    for root, _, files in os.walk(home):
        if "prefs" in files:
            return read_prefs(os.path.join(root, "prefs")).get("firstStart")
    return None


class Table:
    def __init__(self, args, scratch):
        self.args, self.scratch = args, scratch
        self.seen = None

    def play(self, folder, data, events, frames, trigger=None, files=(), change="removed", fresh=False, trace_name="trace.txt", seed=None):
        """Runs the player; with a trigger (a note of the trace, and the
        first frame it may come at) the player is stopped when it comes and
        the files are changed in the data folder. Returns the status, the
        output, the trace, the frame the files changed at (None: never) and
        what they then held."""
        home = os.path.join(folder, "home")
        if self.seen and not fresh and not os.path.exists(home):
            shutil.copytree(self.seen, home, symlinks=True)
        os.makedirs(home, exist_ok=True)
        script = os.path.join(folder, "input.txt")
        # Real time in the script: the step is the command line's.
        harness.write_script(script, events, None, frames)
        trace_path = os.path.join(folder, trace_name)
        shots = os.path.join(folder, "frames")
        os.makedirs(shots, exist_ok=True)
        env = harness.player_env(folder, VEXEL_GAME_TRACE=trace_path)
        command = [self.args.player, "--data", data, "--headless", "--fixed-step", str(STEP), "--frames", str(frames),
                   "--input-script", script, "--screenshot-every", str(SHOT_EVERY), shots]
        gone_at, held = None, {}
        output_path = os.path.join(folder, trace_name.replace("trace", "output"))
        with open(output_path, "w") as out:
            proc = subprocess.Popen(command, env=env, cwd=folder, stdout=out, stderr=subprocess.STDOUT)
            try:
                deadline = time.monotonic() + 1200
                while trigger and proc.poll() is None and time.monotonic() < deadline:
                    if any(what == trigger[0] and f >= trigger[1] for f, what in read_trace(trace_path)):
                        proc.send_signal(signal.SIGSTOP)
                        # The frame it is in is at most the newest picture's
                        # and the frames up to the next one's (written as the
                        # frame after it presents).
                        taken = [int(n[5:10]) for n in os.listdir(shots) if n.startswith("frame") and n.endswith(".png")]
                        gone_at = max(taken, default=0) + 2 * SHOT_EVERY
                        held = change_files(data, files, change, seed)
                        proc.send_signal(signal.SIGCONT)
                        break
                    time.sleep(0.001)
                status = proc.wait(timeout=max(1, deadline - time.monotonic()))
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(shots, ignore_errors=True)
        output = open(output_path, errors="replace").read()
        return status, output, read_trace(trace_path), gone_at, held

    def set_up(self):
        """The home that has seen the tutorial: RACE, vehicle 1, PLAY on a
        fresh home, and a quit once the tutorial shows."""
        folder = self.scratch.case("seen")
        status, output, trace, _, _ = self.play(folder, self.args.data, [(1, "tilt 0 0 -1")] + way_to_race(FIRST_TITLE)[:6],
                                                FIRST_TITLE + TITLE_TO_PLAY[-1][0] + TUTORIAL_WITHIN, fresh=True)
        notes = [w for _, w in trace]
        home = os.path.join(folder, "home")
        if status != 0 or TUTORIAL_SHOWN not in notes or first_start_noted(home) != 1:
            return "the start that sees the tutorial did not show it and note it (status %d, %s)" % (status, folder)
        self.seen = home
        return None

    def run(self, name):
        moment, files, change, next_press = parts(name)
        expected = expectation(name)
        folder = self.scratch.case(name.replace("/", "-").replace(":", "-"))
        data = os.path.join(folder, "Data")
        shutil.copytree(self.args.data, data)
        gone = FILES[files]
        # The tutorial is owed to a home that has not seen it.
        fresh = files == "tutorial"
        events = [(1, "tilt 0 0 -1")]
        trigger = None
        held = {}
        if moment == "start":
            held = change_files(data, gone, change, name)
            events += way_to_race(FIRST_TITLE)
            request = events[-3][0]
            presses = [PLAY, RACE]
        else:
            note, after, press = MOMENTS[moment]
            trigger = (note, after)
            events += way_to_race(FIRST_TITLE)
            if moment == "select":
                request = events[-3][0]
                presses = [PLAY, RACE]
            elif moment == "menu":
                events += click(MENU_AT, MENU) + [(press - 1, "tilt 0 0 -1")] + way_to_race(press - TITLE_TO_PLAY[0][0])
                request = events[-3][0]
                presses = [PLAY, RACE]
            elif moment == "race":
                events += click(press, PAUSE)
                request = press + 40
                presses = [RESTART if next_press == "retry" else QUIT, PAUSE]
                events += click(request, presses[0])
            else:
                request = press
                presses = [REPLAY if next_press == "retry" else MENU, MENU if next_press == "retry" else REPLAY]
                events += click(request, presses[0])
        probe_at = request + PROBE
        events += click(probe_at, PAUSE if expected == "race" else RACE)
        if expected == "ends":
            # The screen under the ending's notice, pressed again and again.
            for i, offset in enumerate(ENDING_PRESSES):
                events += click(request + offset, presses[i % len(presses)])
        frames = probe_at + (AFTER_ENDING if expected == "ends" else AFTER)
        status, output, trace, gone_at, changed = self.play(folder, data, events, frames, trigger, gone if trigger else (),
                                                            change, fresh, seed=name)
        held = held or changed
        first_press = MOMENTS[moment][2] if moment in MOMENTS else request
        problems = self.judge(name, expected, status, output, trace, gone_at, first_press, request, probe_at, frames)
        back = still_changed(data, held) if held else gone
        if back:
            problems.append("%s back as it was in the data folder at the end: the row checked nothing" % ", ".join(back))
        if fresh:
            problems += self.next_start(folder, data)
        self.scratch.done(folder, problems)
        return name, expected, problems, output

    def next_start(self, folder, data):
        """A first start that could not have its tutorial still owes it: the
        home has not noted it, and the next start, the level back in place,
        shows it at PLAY and notes it."""
        home = os.path.join(folder, "home")
        if first_start_noted(home) == 1:
            return ["the first start was noted without its tutorial: the next start will not show it"]
        for name in FILES["tutorial"]:
            shutil.copyfile(os.path.join(self.args.data, name), os.path.join(data, name))
        request = FIRST_TITLE + TITLE_TO_PLAY[-1][0]
        status, output, trace, _, _ = self.play(folder, data, [(1, "tilt 0 0 -1")] + way_to_race(FIRST_TITLE)[:6],
                                                request + TUTORIAL_WITHIN, fresh=True, trace_name="trace-next.txt")
        problems = []
        if status != 0:
            problems.append("the next start: status %s, not 0" % status)
        if not any(f > request and what == TUTORIAL_SHOWN for f, what in trace):
            after = [what for f, what in trace if f > request]
            problems.append("the next start's PLAY did not show the tutorial (after it: %s)" % (", ".join(after) or "nothing"))
        elif first_start_noted(home) != 1:
            problems.append("the next start showed the tutorial but did not note it")
        return problems

    def judge(self, name, expected, status, output, trace, gone_at, first_press, request, probe_at, frames):
        moment, files, _, _ = parts(name)
        problems = []
        if moment != "start":
            if gone_at is None:
                return ["the moment's note never came: the files were never changed"]
            if gone_at >= first_press:
                return ["the files changed by frame %d, not before the next press (%d): the moment came late" % (gone_at, first_press)]
        counts = re.findall(r"^log: (\d+) errors, (\d+) exceptions", output, re.M)
        if counts and counts[-1][1] != "0":
            problems.append("%s exceptions logged" % counts[-1][1])
        if "A second UIManager is in the scene" in output:
            problems.append("an old level's interface manager was left under a new one")
        ran = re.findall(r"^frames: (\d+),", output, re.M)
        # A start that failed runs no frame.
        ended = not ran or int(ran[-1]) < frames
        ends = output.count(ENDS)
        if expected == "ends":
            if status != 1:
                problems.append("status %s, not 1" % status)
            if not ended:
                problems.append("the game did not end by itself: stranded")
            gone = FILES[files]
            if moment == "start" and "mainData" in gone:
                return problems
            if ends != 1:
                problems.append("the ending was said %d times" % ends)
            level = ENDING_LEVEL[LOADER if LOADER in gone else MENU_FILE]
            if ends and '"%s" %s' % (level, ENDS) not in output:
                problems.append("the ending did not name %s" % level)
            # The request's own load, and nothing after it: the screen
            # under the notice takes no press.
            after = [what for f, what in trace if f >= request]
            loads = [what for what in after if what.startswith("load ")]
            if len(loads) > 1:
                problems.append("the presses during the ending started %d more loads" % (len(loads) - 1))
            screens = [what for what in after if what.startswith(("ready ", "enter "))]
            if screens:
                problems.append("a screen came during the ending: %s" % ", ".join(screens))
            return problems
        if status != 0:
            problems.append("status %s, not 0" % status)
        if ends:
            problems.append("the game said it cannot go on")
        notices = len(NOTICE.findall(output))
        if notices > 1:
            problems.append("%d notices for one request" % notices)
        arrived = {"race": "enter Race", "title": "ready start"}[expected]
        led = {"race": "enter pause", "title": "ready select"}[expected]
        if not any(request < f <= probe_at and what == arrived for f, what in trace):
            after = [what for f, what in trace if f > request]
            return problems + ["never came to the %s before the press (after the request: %s)" % (expected, ", ".join(after) or "nothing")]
        if not any(f > probe_at and what == led for f, what in trace):
            problems.append("the press on the %s led nowhere: stranded" % expected)
        if files == "tutorial" and any(what == TUTORIAL_SHOWN for _, what in trace):
            problems.append("the tutorial showed although its level was changed")
        return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--player", default="build/default/vexel-player")
    parser.add_argument("--data", default="build/default/Data")
    parser.add_argument("--out", default="/tmp/level-removal")
    parser.add_argument("--sample", action="store_true", help="the suite's rows: %s" % ", ".join(SAMPLE))
    parser.add_argument("--row", action="append", default=[], help="a row by its name (see --list)")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--keep", action="store_true", help="keep every row's folder (a failing row's is kept anyway)")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        for name in rows():
            print("%s\t%s" % (name, expectation(name)))
        return 0
    for name in args.row:
        if name not in rows():
            parser.error("no row is named %s (see --list)" % name)
    if not os.access(args.player, os.X_OK):
        parser.error("--player %s is not a program that can be run" % args.player)
    if not all(os.path.isfile(os.path.join(args.data, f)) for f in LEVEL_FILES):
        parser.error("--data %s is not the game's data folder (it lacks one of %s)" % (args.data, ", ".join(LEVEL_FILES)))
    args.player, args.data = os.path.abspath(args.player), os.path.abspath(args.data)
    scratch = harness.Scratch(out=args.out, keep=args.keep)
    summary = harness.Summary("level removal")
    table = Table(args, scratch)
    names = args.row or (SAMPLE if args.sample else rows())
    why = table.set_up()
    if why:
        print("level removal: set-up failed: %s" % why)
        scratch.finish(1)
        return 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(args.jobs, 4))) as pool:
        for name, expected, problems, output in pool.map(table.run, names):
            summary.add(name, "; ".join(problems), "expected: %s" % expected)
            if problems:
                print("\t" + "\n\t".join(output.strip().splitlines()[-12:]))
    scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
