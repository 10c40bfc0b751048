#!/usr/bin/env python3
"""Frame-time sweep: the game's flows must end in the same state however
their time is cut into frames.

Each scenario is an input script of the game (the menu tour, the first
start's tutorial tapped through or left to its pages' clocks, a race) played
from the game's own data folder on fresh preferences at a plain step of
1/60 s, and again cut otherwise:

  long    one long frame (0.15, 0.25, 0.4 and 0.7 s by default) at every
          frame of a window after each press;
  random  random steps of 5 to 120 ms, mostly short with some long ones
          (several seeds), over the stretches of the scenario that load no
          level.

A variant keeps the frames of the plain run, and the game time of every
frame that has an event or a checkpoint: the time the long frame takes is
given back by the frames after it, up to the next such frame, and random
steps add up to the plain steps between two such frames. So every press
comes at the same frame and game time as in the plain run (level loads end
on a fixed frame), and the state at each checkpoint must be the plain run's:
the screen shown with its buttons where they belong (its picture equals the
plain run's but for what moves on its own there, and the presses after it
work), nothing logged as an error, and after a race what the preferences
keep of it: the score per second of game time within a small tolerance, the
same orbs, jumps and chain.

  frame_sweep.py [--player build/default/vexel-player] [--data build/default/Data]
                 [--scenario menu,tutorial,clock,race,demo] [--kinds long,random,window]
                 [--lengths 0.15,0.25,0.4,0.7] [--window 45] [--stride 1] [--offsets N,...]
                 [--seeds 1,2,3] [--only PRESS,...] [--sessions 3] [--load 4]
                 [--jobs 2] [--out DIR] [--keep] [--list] [--sample]

A third kind, window, plays the menu tour in real time in a window of its
own display (Xvfb) with a cold shader cache (a fresh cache home), the
machine kept busy by LOAD spinning processes, and records the session; the
recording (each frame's real step) is then replayed headless and judged like
the other variants at the same frames: the presses come at the same frames,
the time between them is the window's.

It prints one line per variant that ends elsewhere, with the first
difference (its folder under OUT keeps the input script, the player's output
and the pictures), then the count. Exit status 0 when every variant ends as
the plain run does, 1 when one does not, 2 for a command line it cannot use.
"""
import argparse
import os
import random
import signal
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "Game"))
sys.path.insert(0, os.path.join(ROOT, "tests", "Support"))
import png_rows  # noqa: E402
import sweep_harness as harness  # noqa: E402
from sweep_harness import (PLAIN, TO_TUTORIAL, TAPS, SCORE, RUN_TIME, ORBS, JUMPS, CHAIN, TOP_SPEED,  # noqa: E402
                           effective, scenario_events, write_script, read_trace, read_prefs, log_line)

# Pictures are taken every SHOT_EVERY frames; checkpoints fall on them.
SHOT_EVERY = 10
RANDOM_LOW, RANDOM_HIGH = 0.005, 0.120
# What moves on its own is found in cells of this many pixels square; a
# difference in such a cell or next to it is its motion's (a turning
# vehicle is elsewhere in its turn at another time).
MOTION_CELL = 16

# The title screen's tip line (x0, y0, x1, y1 at 320 x 480): a tip drawn at
# random as the title opens, after a race from where the game's random
# numbers stand, which a crash's camera search and shakes leave as far as
# their frames and the crash's hair-breadth place take them.
TITLE_TIP = (0, 430, 320, 462)

# The scenarios: the input's events (frame and event, as in an input script;
# "file" names one in tests/Game), how many frames the plain run goes, the
# checkpoints (frames where the plain run's pictures stand still but for
# what moves on its own; "loose" ones show a race under way and are judged
# only by what the race stores at its end), the frames whose windows get the
# long frame (every press when not given), the stretches that get random
# steps, whether a race ends in it, what its window sessions leave out and
# where its pictures may differ anyway.
SCENARIOS = {
    # The menu tour of menu_tour.input (SETTINGS, EXTRAS with STATISTICS,
    # ABOUT and WALLPAPERS, RACE, the turntable dragged), then BACK from the
    # vehicle selection to the title.
    "menu": {
        "file": "menu_tour.input",
        "events": ["1430 mouse-down 160 440 0", "1432 mouse-up 160 440 0"],
        "frames": 1530,
        "checkpoints": [210, 310, 410, 510, 610, 710, 810, 910, 1010, 1110, 1210, 1290, 1420, 1530],
        "random": [(3, 1530)],
        # In a window the drag's moves come at its own frame times, and the
        # turntable turns by how fast it was dragged: the sessions leave the
        # drag out (and its checkpoint).
        "windowed": [1300, 1304, 1308, 1312, 1316, 1320, 1340, 1420],
    },
    # The tutorial tapped through, into the race's countdown.
    "tutorial": {
        "events": TO_TUTORIAL + TAPS,
        "frames": 1500,
        "checkpoints": [210, 300, 360, 650, 990, 1250, (1500, "loose")],
        "random": [(3, 360), (430, 1250)],
    },
    # The tutorial left to its pages' clocks, into the race's countdown.
    # Long frames after the menu's presses and as each page's clock runs
    # out.
    "clock": {
        "events": TO_TUTORIAL,
        "frames": 1700,
        "checkpoints": [360, 660, 1080, 1440, (1700, "loose")],
        "windows": [223, 302, 363, 720, 1140, 1510],
        "random": [(430, 1440)],
    },
    # A race after the tapped tutorial, straight on until it meets a block
    # head-on (the same in every run: straight on, the vehicle keeps its
    # lane); MENU on the results screen, back to the title. Long frames as
    # the race starts and as it meets the block. Its frames are placed by
    # the events they name, found in a first plain run's game trace (the
    # countdown's end "go", the "crash", the results "ready"): where the
    # race meets its block moves whenever the world's assembly changes.
    "race": {
        "events": TO_TUTORIAL + TAPS + [(("ready results", 60), "mouse-down 160 418 0"),
                                        (("ready results", 63), "mouse-up 160 418 0")],
        "probe": 6000,
        "frames": ("ready results", 200),
        "checkpoints": [(1600, "loose"), (("crash", -200), "loose"), (("ready results", 50), "loose"),
                        ("ready results", 200)],
        "windows": [("go", -10), ("crash", -30)],
        "random": [(1600, ("ready results", 50))],
        "race": True,
        "ignore": [TITLE_TIP],
    },
    # The recorded demo (tests/Game/demo.input): its race turns into a wall
    # at once. Long frames after its turn only.
    "demo": {
        "file": "demo.input",
        "events": [],
        "frames": 2400,
        "checkpoints": [(1300, "loose"), (1850, "loose"), 2400],
        "windows": [1304],
        "random": [],
        "race": True,
        "ignore": [TITLE_TIP],
    },
}

PRESS_KINDS = ("mouse-down", "key-down", "touch-began")


def placed(scenario, trace):
    """The scenario with every frame given as (event, offset) placed at
    the frame of that event's first note in the trace plus the offset;
    checkpoints on the pictures' frames. None when an event is not in it."""
    firsts = {}
    for f, what in trace:
        firsts.setdefault(what, f)

    def at(x, shot=False):
        if not isinstance(x, tuple):
            return x
        if x[0] not in firsts:
            raise KeyError(x[0])
        f = firsts[x[0]] + x[1]
        return (f + SHOT_EVERY - 1) // SHOT_EVERY * SHOT_EVERY if shot else f

    try:
        out = dict(scenario)
        out["events"] = [e if isinstance(e, str) else "%d %s" % (at(e[0]), e[1]) for e in scenario["events"]]
        out["checkpoints"] = [c if isinstance(c, int) else at(c, True) if c[1] != "loose" else (at(c[0], True), c[1])
                              for c in scenario["checkpoints"]]
        out["frames"] = at(scenario["frames"], True)
        out["windows"] = [at(w) for w in scenario.get("windows", [])] or scenario.get("windows")
        out["random"] = [(at(a), at(b)) for a, b in scenario["random"]]
    except KeyError as e:
        return None, "no %s in the plain run's trace" % e
    if out["windows"] is None:
        del out["windows"]
    return out, None


def presses(events):
    seen = []
    for frame, text in events:
        if text.split()[0] in PRESS_KINDS and frame not in seen:
            seen.append(frame)
    return seen


def checkpoints(scenario):
    """(frame, loose) pairs."""
    return [(c, False) if isinstance(c, int) else (c[0], c[1] == "loose") for c in scenario["checkpoints"]]


def long_variant(frames, marks, at, length):
    """Plain steps, one long frame at `at`, the frames after it up to the
    next marked frame with room sharing what is left of their plain time."""
    steps = [PLAIN] * (frames + 1)
    for m in marks:
        if m <= at:
            continue
        left = (m - at + 1) * PLAIN - effective(length)
        if left / (m - at) >= 0.002:
            steps[at] = length
            for f in range(at + 1, m + 1):
                steps[f] = left / (m - at)
            return steps
    return None


def random_steps(rng, n, total):
    """n steps of RANDOM_LOW..RANDOM_HIGH that add up to total: mostly short
    frames with some long ones, as a busy machine's."""
    steps = [rng.uniform(0.040, RANDOM_HIGH) if rng.random() < 0.12 else rng.uniform(RANDOM_LOW, 0.012)
             for _ in range(n)]
    for _ in range(60):
        s = sum(steps)
        if abs(s - total) < 1e-12:
            break
        up = s < total
        free = [i for i in range(n) if (steps[i] < RANDOM_HIGH if up else steps[i] > RANDOM_LOW)]
        if not free:
            return None
        room = sum((RANDOM_HIGH - steps[i]) if up else (steps[i] - RANDOM_LOW) for i in free)
        share = min(1.0, abs(total - s) / room)
        for i in free:
            steps[i] += (RANDOM_HIGH - steps[i]) * share if up else -(steps[i] - RANDOM_LOW) * share
    steps[-1] += total - sum(steps)
    return steps


def random_variant(frames, marks, stretches, seed):
    rng = random.Random(seed)
    steps = [PLAIN] * (frames + 1)
    for a, b in stretches:
        bounds = sorted(set([a - 1, b] + [m for m in marks if a <= m < b]))
        for start, end in zip(bounds, bounds[1:]):
            n = end - start
            if n > 1:
                cut = random_steps(rng, n, n * PLAIN)
                if cut is None:
                    return None
                steps[start + 1:end + 1] = cut
    return steps


def rgb_rows(path):
    """The picture's rows as bytes of R, G, B per pixel."""
    rows, channels = png_rows.pixels(path)
    if channels == 3:
        return [bytes(r) for r in rows]
    return [bytes(b for i, b in enumerate(r) if i % 4 != 3) for r in rows]


def differing_pixels(a, b):
    out = set()
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra == rb:
            continue
        for x in range(0, len(ra), 3):
            if ra[x:x + 3] != rb[x:x + 3]:
                out.add((x // 3, y))
    return out


def race_of(folder):
    path = os.path.join(folder, "home", "vexel", "Vexel Racer", "prefs")
    prefs = read_prefs(path) if os.path.exists(path) else {}
    return {k: prefs.get(k) for k in (SCORE, RUN_TIME, ORBS, JUMPS, CHAIN, TOP_SPEED)}


class Display:
    """An Xvfb display of our own, and spinning processes that keep the
    machine busy; both ended by their own ids."""

    def __init__(self, folder, load):
        self.server = self.name = self.why = None
        try:
            self.server = harness.Server(os.path.join(folder, "xvfb.log"), timeout=15)
            self.name = self.server.display
        except harness.NotStarted as e:
            self.why = str(e)
        self.spinners = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(load)]

    def close(self):
        for p in self.spinners:
            p.kill()
            p.wait()
        if self.server:
            self.server.stop()


class Runner:
    def __init__(self, args, scratch):
        self.args, self.scratch = args, scratch

    def window_session(self, name, events, frames, display):
        """The events played in a window in real time, recorded; the
        recording's steps as a list by frame (None when it failed)."""
        folder = self.scratch.case(name + "-live")
        write_script(os.path.join(folder, "input.txt"), events, None, frames)
        env = harness.player_env(folder, display.name)
        recording = os.path.join(folder, "recorded.txt")
        with open(os.path.join(folder, "player.out"), "w") as out:
            status = subprocess.call([self.args.player, "--data", self.args.data, "--frames", str(frames),
                                      "--input-script", os.path.join(folder, "input.txt"), "--record-input", recording],
                                     env=env, stdout=out, stderr=subprocess.STDOUT, timeout=1800)
        if status != 0 or not os.path.exists(recording):
            return None, "the window session exited with %d (%s)" % (status, os.path.join(folder, "player.out"))
        steps = [None] * (frames + 1)
        step = None
        marks = []
        for line in open(recording).read().splitlines():
            words = line.split()
            if len(words) == 3 and words[1] == "step":
                marks.append((int(words[0]), float(words[2])))
        for f in range(1, frames + 1):
            while marks and marks[0][0] <= f:
                step = marks.pop(0)[1]
            steps[f] = step if step is not None else PLAIN
        if not self.args.keep:
            harness.remove_tree(os.path.join(folder, "cache"))
        return steps, None

    def run(self, name, events, steps, frames, shots=True):
        folder = self.scratch.case(name)
        write_script(os.path.join(folder, "input.txt"), events, steps, frames)
        env = harness.player_env(folder, VEXEL_GAME_TRACE=os.path.join(folder, "trace.txt"))
        command = [self.args.player, "--data", self.args.data, "--headless", "--frames", str(frames),
                   "--input-script", os.path.join(folder, "input.txt")]
        if shots:
            command += ["--screenshot-every", str(SHOT_EVERY), os.path.join(folder, "shots")]
        with open(os.path.join(folder, "player.out"), "w") as out:
            status = subprocess.call(command, env=env, stdout=out, stderr=subprocess.STDOUT, timeout=1800)
        return folder, status

    def place(self, name, scenario):
        """The scenario placed by the events of a plain run (when its frames
        name events), or why it cannot be."""
        if "probe" not in scenario:
            return scenario, None
        events = [e for e in scenario["events"] if isinstance(e, str)]
        probe, status = self.run(name + "-probe", scenario_events({"events": events}), [PLAIN] * (scenario["probe"] + 1),
                                 scenario["probe"], shots=False)
        if status != 0:
            return None, "the plain run that finds its events exited with %d (%s)" % (status, probe)
        return placed(scenario, read_trace(os.path.join(probe, "trace.txt")))

    def same_picture(self, mine, plain, c, ignore=()):
        """None when the picture at checkpoint c equals the plain run's,
        apart from what moves on its own in the plain run there (a turning
        vehicle, a blinking light: where the plain run's pictures of the two
        shots before c differ from it, and around), which another time cut
        leaves elsewhere."""
        shot = "frame%05d.png" % c
        a, b = os.path.join(mine, "shots", shot), os.path.join(plain, "shots", shot)
        if not os.path.exists(a):
            return "no picture"
        if open(a, "rb").read() == open(b, "rb").read():
            return None
        pa, pb = rgb_rows(a), rgb_rows(b)
        if len(pa) != len(pb) or (pa and len(pa[0]) != len(pb[0])):
            return "the pictures are of other sizes (%s, %s)" % (a, b)
        moving = set()
        for earlier in (c - SHOT_EVERY, c - 2 * SHOT_EVERY):
            path = os.path.join(plain, "shots", "frame%05d.png" % earlier)
            if earlier > 0 and os.path.exists(path):
                moving |= set((x // MOTION_CELL, y // MOTION_CELL) for x, y in differing_pixels(pb, rgb_rows(path)))
        grown = set((cx + dx, cy + dy) for cx, cy in moving for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        ignored = lambda x, y: any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in ignore)
        still = [(x, y) for x, y in differing_pixels(pa, pb)
                 if (x // MOTION_CELL, y // MOTION_CELL) not in grown and not ignored(x, y)]
        if len(still) <= self.args.pixels:
            return None
        xs, ys = [x for x, _ in still], [y for _, y in still]
        return "%d pixels differ where the plain run stands still, within x %d..%d, y %d..%d (%s, %s)" % (
            len(still), min(xs), max(xs), min(ys), max(ys), a, b)

    def judge(self, folder, status, plain, cps, frames, scenario):
        """The first difference from the plain run, or None."""
        if status != 0:
            return "the player exited with %d" % status
        if log_line(folder) != "log: 0 errors, 0 exceptions":
            return "the log: %s" % log_line(folder)
        for c, loose in cps:
            if c > frames:
                break
            if not loose:
                why = self.same_picture(folder, plain, c, scenario.get("ignore", ()))
                if why:
                    return "frame %d: %s" % (c, why)
        if scenario.get("race") and frames == scenario["frames"]:
            mine, theirs = race_of(folder), race_of(plain)
            if not mine[RUN_TIME]:
                return "no race was stored"
            for key, what in ((ORBS, "orbs"), (JUMPS, "jumps"), (CHAIN, "final chain")):
                if mine[key] != theirs[key]:
                    return "the race's %s are %s, the plain run's %s" % (what, mine[key], theirs[key])
            # The score is stored as the whole number the race showed: one
            # point either way is the truncation's.
            rate, plain_rate = mine[SCORE] / mine[RUN_TIME], theirs[SCORE] / theirs[RUN_TIME]
            if abs(rate - plain_rate) > self.args.score_tolerance * plain_rate + 1 / mine[RUN_TIME]:
                return "the race scored %.4g a second (%g in %.3f s), the plain run %.4g (%g in %.3f s)" % (
                    rate, mine[SCORE], mine[RUN_TIME], plain_rate, theirs[SCORE], theirs[RUN_TIME])
        return None


# The sample the suite runs (--sample): variants that each ended elsewhere
# before the mends: a long frame late in the flight to ABOUT (an empty
# screen) and in the race's turn into the wall as it meets it (the run went
# on past the wall); random steps over the menu tour (the settings screen
# off its stop) and over the way to the tutorial (the vehicle selection's
# buttons out of place).
SAMPLE = {
    "menu": [("long", 720, 22, 0.4), ("random", 1)],
    "tutorial": [("random", 1)],
    "demo": [("long", 1304, 40, 0.5)],
}


def variants_of(name, scenario, kinds, lengths, offsets, seeds, only, sample=None):
    events = scenario_events(scenario)
    frames = scenario["frames"]
    cps = checkpoints(scenario)
    marks = sorted(set([f for f, _ in events] + [c for c, _ in cps] + [frames]))
    out = []
    if sample is not None:
        for entry in sample:
            if entry[0] == "random":
                out.append(("%s-random%d" % (name, entry[1]), random_variant(frames, marks, scenario["random"], entry[1]),
                            frames))
            else:
                at = entry[1] + entry[2]
                later = [c for c, _ in cps if c > at]
                out.append(("%s-long%g-at%d" % (name, entry[3], at), long_variant(frames, marks, at, entry[3]),
                            later[1] if len(later) > 1 else frames))
        return events, cps, out
    if "long" in kinds:
        for press in scenario.get("windows", presses(events)):
            if only and press not in only:
                continue
            for length in lengths:
                for offset in offsets:
                    at = press + offset
                    steps = long_variant(frames, marks, at, length) if at < frames else None
                    if steps is None:
                        continue
                    # Up to the checkpoint after the next one: the press
                    # after the window must work too.
                    later = [c for c, _ in cps if c > at]
                    end = later[1] if len(later) > 1 else frames
                    out.append(("%s-long%g-at%d" % (name, length, at), steps, end))
    if "random" in kinds and scenario["random"]:
        for seed in seeds:
            steps = random_variant(frames, marks, scenario["random"], seed)
            if steps is not None:
                out.append(("%s-random%d" % (name, seed), steps, frames))
    return events, cps, out


def main():
    global RANDOM_LOW, RANDOM_HIGH
    # A listing piped into head ends quietly when head has read enough.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--player", default=os.path.join(ROOT, "build/default/vexel-player"))
    parser.add_argument("--data", default=os.path.join(ROOT, "build/default/Data"))
    parser.add_argument("--scenario", default="menu,tutorial,clock,race,demo")
    parser.add_argument("--kinds", default="long,random")
    parser.add_argument("--lengths", default="0.15,0.25,0.4,0.7")
    parser.add_argument("--window", type=int, default=45, help="frames after each press that get the long frame")
    parser.add_argument("--stride", type=int, default=1, help="every how many frames of the window")
    parser.add_argument("--offsets", default="", help="only these frames after each press (instead of the window)")
    parser.add_argument("--seeds", default="1,2,3")
    parser.add_argument("--random-steps", default="%g,%g" % (RANDOM_LOW, RANDOM_HIGH),
                        help="the shortest and the longest random step (seconds)")
    parser.add_argument("--only", default="", help="only the windows after the presses at these frames")
    parser.add_argument("--pixels", type=int, default=16,
                        help="pixels that may differ where the plain run stands still (a settling turntable)")
    parser.add_argument("--score-tolerance", type=float, default=0.03)
    parser.add_argument("--sessions", type=int, default=3, help="window sessions of each scenario")
    parser.add_argument("--load", type=int, default=4, help="processes that keep the machine busy during a window session")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--out", default="/tmp/frame_sweep")
    parser.add_argument("--keep", action="store_true", help="keep the folders of passing runs too")
    parser.add_argument("--list", action="store_true", help="print the variants without running them")
    parser.add_argument("--sample", action="store_true", help="only the suite's sample of each scenario that has one")
    args = parser.parse_args()
    try:
        names = args.scenario.split(",")
        kinds = args.kinds.split(",")
        lengths = [float(x) for x in args.lengths.split(",") if x]
        seeds = [int(x) for x in args.seeds.split(",") if x]
        only = [int(x) for x in args.only.split(",") if x]
        offsets = [int(x) for x in args.offsets.split(",") if x] or list(range(0, args.window, max(1, args.stride)))
        RANDOM_LOW, RANDOM_HIGH = [float(x) for x in args.random_steps.split(",")]
        if not 0 < RANDOM_LOW < 0.012 < 0.040 < RANDOM_HIGH:
            raise ValueError("random steps of %g to %g s (the shortest below 0.012, the longest above 0.04)" % (
                RANDOM_LOW, RANDOM_HIGH))
        unknown = [n for n in names if n not in SCENARIOS] + [k for k in kinds if k not in ("long", "random", "window")]
        if unknown:
            raise ValueError("unknown: " + ", ".join(unknown))
    except ValueError as e:
        print("frame_sweep: %s" % e, file=sys.stderr)
        return 2
    if not args.list:
        for path in (args.player, args.data):
            if not os.path.exists(path):
                print("frame_sweep: %s is not there (build first)" % path, file=sys.stderr)
                return 2
    scratch = harness.Scratch(out=args.out, keep=args.keep)
    runner = Runner(args, scratch)
    summary = harness.Summary("frame sweep", quiet=True)
    for name in names:
        scenario = SCENARIOS[name]
        if args.sample and name not in SAMPLE:
            continue
        if "probe" in scenario and args.list and not os.path.exists(args.player):
            print("%s: placed by the events of a plain run (build first)" % name)
            continue
        scenario, why = runner.place(name, scenario)
        if why:
            summary.add(name, why)
            continue
        events, cps, variants = variants_of(name, scenario, kinds, lengths, offsets, seeds, only,
                                            SAMPLE[name] if args.sample else None)
        if args.list:
            for vname, _, end in variants:
                print("%s (%d frames)" % (vname, end))
            continue
        print("frame sweep %s: the plain run, then %d variants" % (name, len(variants)), flush=True)
        plain, status = runner.run(name + "-plain", events, [PLAIN] * (scenario["frames"] + 1), scenario["frames"])
        why = "the plain run exited with %d" % status if status else None
        if why is None and log_line(plain) != "log: 0 errors, 0 exceptions":
            why = "the plain run's log: %s" % log_line(plain)
        if why is None and scenario.get("race") and not race_of(plain)[RUN_TIME]:
            why = "the plain run stored no race"
        if why:
            summary.add(name, why)
            continue

        def one(variant):
            vname, steps, end = variant
            folder, status = runner.run(vname, events, steps, end)
            why = runner.judge(folder, status, plain, cps, end, scenario)
            scratch.done(folder, why)
            return vname, why

        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for vname, why in pool.map(one, variants):
                summary.add(vname, why)
        if "window" in kinds and scenario.get("windowed"):
            left = scenario["windowed"]
            events = [(f, t) for f, t in events if f not in left]
            cps = [(c, loose) for c, loose in cps if c not in left]
            # One session at a time: each has the display and the load to
            # itself, and the load is what it is about.
            for session in range(1, args.sessions + 1):
                vname = "%s-window%d" % (name, session)
                display = Display(scratch.case(vname + "-display"), args.load)
                try:
                    if display.name is None:
                        steps, why = None, display.why
                    else:
                        steps, why = runner.window_session(vname, events, scenario["frames"], display)
                finally:
                    display.close()
                if steps is not None:
                    vname, why = one((vname, steps, scenario["frames"]))
                summary.add(vname, why)
    scratch.finish(summary.failed)
    if args.list:
        return 0
    return summary.end()

if __name__ == "__main__":
    sys.exit(main())
