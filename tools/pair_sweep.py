#!/usr/bin/env python3
"""Pair sweep: a press close in time to a game event must not strand the
player nor lose a race.

The game's way to a race (the sweeps' harness's: RACE, vehicle 1, PLAY,
the first start's tutorial tapped through, the race straight on until it
meets a block head-on) is played once at a plain step of 1/60 s with the
game's trace on (VEXEL_GAME_TRACE): the trace gives the frame of every game
event the run passes through (each screen entered, ready and left, the
countdown's end, each orb, jump and crash, the results shown). Then, for
each such event, each press the game offers on the screens about at that
time (the pause button, RESUME, RETRY and MENU on the pause screen, RETRY,
MENU and SHARE on the results, PLAY and BACK on the vehicle selection, the
tutorial's tap, the window's focus lost and back) is played at every frame
of a window around it (about half a second either way), at the plain step
and again with one long frame just after the press. A press of the pause
screen comes after the pause button, the pause screen being up by then.

Each case is judged by where it ends, in one run: the case's input, some
seconds for what it started to land, then the checkout's presses (RESUME's
place, the pause button, the pause screen's MENU, the results' MENU, each
given a few seconds), which bring every screen back to the title screen
when its buttons work. The run must end on the title screen; whenever the
race ended (a crash in the trace) the results must have shown its score,
and the statistics (the vehicle's best score), the vehicle's best
(`vehicle1`) and both leaderboards must hold that same number; nothing
may be logged as an error or an exception.

  pair_sweep.py [--player build/default/vexel-player] [--data build/default/Data]
                [--window 30] [--stride 1] [--long 0.25] [--steps plain,long]
                [--events crash,orb,...] [--presses pause,resume,...]
                [--case NAME] [--plain DIR] [--jobs 2] [--out DIR] [--keep] [--list] [--sample]

A case's name says it all (PRESS-at-EVENT+OFFSET-STEP, e.g.
pause-at-crash-6-plain: the pause button 6 frames before the crash, at the
plain step): --case NAME replays that case and keeps its folder (input
script, trace and the player's output); --plain DIR takes the events from
an earlier plain run's folder (one kept by --keep) instead of running it
again. --list prints the cases (the plain run comes first, to find the
events). Exit status 0 when every case ends well, 1 when one does not, 2
for a command line it cannot use or when no case ran.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "Support"))
import sweep_harness as harness  # noqa: E402
from sweep_harness import (PLAIN, TO_TUTORIAL, TAPS, SCORE, scenario_events, write_script, read_prefs,  # noqa: E402
                           read_trace, log_line, leaderboard_scores)

# The presses (320 x 480 points) and the screen each belongs to.
PRESSES = {
    "pause": ("race", 160, 34),
    "resume": ("pause", 160, 178),
    "restart": ("pause", 160, 238),
    "quit": ("pause", 160, 298),
    "retry": ("results", 50, 418),
    "menu": ("results", 160, 418),
    "share": ("results", 270, 418),
    "race": ("start", 160, 218),
    "vehicle": ("select", 232, 212),
    "play": ("select", 160, 398),
    "back": ("select", 160, 440),
    "tap": ("tutorial", 160, 240),
    # The window losing the focus (the game pauses) and regaining it (the
    # race screen then pauses the race), on whatever screen is up: at the
    # frame named the focus goes, AWAY frames later it comes back; or it
    # went AWAY frames before and comes back at the frame named.
    "focus-lost": ("any", 0, 0),
    "focus-back": ("any", 0, 0),
}
# Frames the window is without the focus.
AWAY = 20
# Frames between a press and its release.
HELD = 3
# Frames between the pause button and a press of the pause screen: its
# 0.2 s wait, the race screen's exit and the pause screen's entry.
PAUSE_LEAD = 36
# Frames a case runs on after its press for what it started to land: a
# crash's second, the results' entry, a level's load.
SETTLE = 240
# Frames the checkout gives each of its presses to reach its screen.
CHECK_EACH = 200

# The checkout: presses after the case, each given CHECK_EACH frames, that
# lead every screen of the race level a case can end on (race, pause,
# results) back to the title screen when its buttons work (a press off a
# screen's buttons does nothing): RESUME's place, the pause button, the
# pause screen's MENU, the results' MENU. A race resumed may meet its block
# meanwhile: the results' MENU comes last. Cases around the menu's and the
# tutorial's events end elsewhere and would need checkouts of their own.
CHECKOUT_PRESSES = ["resume", "pause", "quit", "menu"]

# The race scenario: the way to the race and the race straight on until it
# meets a block (tilt 0 0 -1 keeps the vehicle in its lane).
RACE_EVENTS = TO_TUTORIAL + TAPS
RACE_FRAMES = 4600

# A quick sample (--sample): cases that stranded the player or lost the
# race before the mend (a pause pressed just before the crash, with and
# without a long frame), MENU as the results come in and as the new-best
# sound ends (a stale sound channel was logged), and the focus lost just
# before the crash. The suite's own sample of the pause before the crash is
# scene GameRacePauseCrash (a full race here takes about a minute).
SAMPLE = ["pause-at-crash-6-plain", "pause-at-crash-2-long", "menu-at-exit-Race+1-plain",
          "menu-at-ready-results+20-plain", "focus-lost-at-crash-10-plain"]


def screen_of(name):
    """The screen a trace's screen name stands for (the tutorial's pages
    are all the tutorial)."""
    name = name.lower()
    if name.startswith("page") or name.startswith("tutorial"):
        return "tutorial"
    return name


def screens_by_frame(trace, frames):
    """The screen ready at each frame (None while switching or loading)."""
    ready = [None] * (frames + 2)
    current = None
    marks = {}
    for f, what in trace:
        marks.setdefault(f, []).append(what)
    for f in range(frames + 2):
        for what in marks.get(f, []):
            word, _, name = what.partition(" ")
            if word in ("enter", "ready") and name != "menu":
                current = screen_of(name)
            elif word in ("enter", "exit", "load"):
                current = None
        ready[f] = current
    return ready


class Sweep:
    def __init__(self, args, scratch):
        self.args, self.scratch = args, scratch

    def run(self, name, events, steps, frames):
        folder = self.scratch.case(name)
        write_script(os.path.join(folder, "input.txt"), events, steps, frames)
        env = harness.player_env(folder, VEXEL_GAME_TRACE=os.path.join(folder, "trace.txt"))
        with open(os.path.join(folder, "player.out"), "w") as out:
            status = subprocess.call([self.args.player, "--data", self.args.data, "--headless", "--frames", str(frames),
                                      "--input-script", os.path.join(folder, "input.txt")],
                                     env=env, stdout=out, stderr=subprocess.STDOUT, timeout=1800)
        return folder, status

    def stored(self, folder):
        """What the run stored of a race: the statistics' best score of
        vehicle 1, the vehicle's best and the two leaderboards' scores."""
        home = os.path.join(folder, "home", "vexel", "Vexel Racer")
        path = os.path.join(home, "prefs")
        prefs = read_prefs(path) if os.path.exists(path) else {}
        boards = {}
        for root, _, files in os.walk(os.path.join(folder, "home")):
            if "game-service.json" in files:
                try:
                    store = json.load(open(os.path.join(root, "game-service.json")))
                except ValueError:
                    store = {}
                boards = leaderboard_scores(store)
        return {"statistics": prefs.get(SCORE), "vehicle1": prefs.get("vehicle1"),
                "leaderboard vehicle1": boards.get("vehicle1"), "leaderboard": boards.get("leaderboard")}

    def case(self, name, events, steps, frames):
        """None when the case ends well, else why not. One run: the case's
        input, then the checkout's presses; the trace up to the case's last
        frame tells the screen it ended on, and so what the checkout's
        presses must lead to."""
        extra = list(events)
        at = frames + 40
        for press in CHECKOUT_PRESSES:
            _, x, y = PRESSES[press]
            extra += [(at, "mouse-down %d %d 0" % (x, y)), (at + HELD, "mouse-up %d %d 0" % (x, y))]
            at += CHECK_EACH
        steps = steps + [PLAIN] * (at - frames + 1)
        folder, status = self.run(name, sorted(extra, key=lambda e: e[0]), steps, at)
        if status != 0:
            return "the player exited with %d (%s)" % (status, folder)
        if log_line(folder) != "log: 0 errors, 0 exceptions":
            return "the log: %s (%s)" % (log_line(folder), folder)
        trace = [w for _, w in read_trace(os.path.join(folder, "trace.txt"), steps)]
        if "crash" in trace:
            results = [int(w.split()[1]) for w in trace if w.startswith("results ")]
            if not results:
                return "the race ended and no results came (%s)" % folder
            stored = self.stored(folder)
            wrong = ["%s %s" % (k, v) for k, v in sorted(stored.items()) if v != results[-1]]
            if wrong:
                return "the results showed %d, stored: %s (%s)" % (results[-1], ", ".join(wrong), folder)
        # Wherever the case ended, its buttons lead to the title screen.
        screen = None
        for what in trace:
            word, _, s = what.partition(" ")
            if word in ("enter", "ready") and s != "menu":
                screen = screen_of(s)
            elif word in ("enter", "load"):
                screen = None
        if screen != "start":
            return "the buttons did not lead back to the title screen: the last events %s (%s)" % (
                ", ".join(trace[-3:]), folder)
        return None


def press_lines(press, at):
    _, x, y = PRESSES[press]
    if press == "focus-lost":
        return [(at, "focus-lost"), (at + AWAY, "focus-gained")]
    if press == "focus-back":
        return [(at - AWAY, "focus-lost"), (at, "focus-gained")]
    lines = []
    if PRESSES[press][0] == "pause":
        px, py = PRESSES["pause"][1:]
        lines += [(at - PAUSE_LEAD, "mouse-down %d %d 0" % (px, py)), (at - PAUSE_LEAD + HELD, "mouse-up %d %d 0" % (px, py))]
    return lines + [(at, "mouse-down %d %d 0" % (x, y)), (at + HELD, "mouse-up %d %d 0" % (x, y))]


def cases_of(trace, frames, args):
    """(name, events, steps, frames) of every case around the plain run's
    events."""
    base = scenario_events({"events": RACE_EVENTS})
    ready = screens_by_frame(trace, frames)
    wanted_events = [e for e in args.events.split(",") if e]
    wanted_presses = [p for p in args.presses.split(",") if p]
    out, seen = [], set()
    counts = {}
    for f, what in trace:
        kind = what.split()[0] if what.split()[0] in ("crash", "orb", "jump", "go") else what
        label = what.replace(" ", "-")
        counts[label] = counts.get(label, 0) + 1
        if counts[label] > 1:
            label += "%d" % counts[label]
        if wanted_events and kind.split()[0] not in wanted_events and label not in wanted_events:
            continue
        for offset in range(-args.window, args.window + 1, max(1, args.stride)):
            at = f + offset
            if at < 2 or at + SETTLE > frames + SETTLE:
                continue
            for press, (screen, _, _) in sorted(PRESSES.items()):
                if wanted_presses and press not in wanted_presses:
                    continue
                # A press of a screen that is about near that frame: the
                # pause screen's come after the pause button, on the race.
                near = ready[max(0, at - 40):min(len(ready), at + 40)]
                if screen != "any" and (screen if screen != "pause" else "race") not in near:
                    continue
                for mode in args.steps.split(","):
                    key = (press, at, mode)
                    if key in seen:
                        continue
                    seen.add(key)
                    lines = press_lines(press, at)
                    first = lines[0][0] - (1 if screen == "pause" else 0)
                    events = [(ef, et) for ef, et in base if ef < first]
                    events += lines
                    events.sort(key=lambda e: e[0])
                    end = at + SETTLE
                    steps = [PLAIN] * (end + 1)
                    if mode == "long":
                        steps[at + 1] = args.long
                    name = "%s-at-%s%+d-%s" % (press, label, offset, mode)
                    out.append((name, events, steps, end))
    return out


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--player", default=os.path.join(ROOT, "build/default/vexel-player"))
    parser.add_argument("--data", default=os.path.join(ROOT, "build/default/Data"))
    parser.add_argument("--window", type=int, default=30, help="frames either side of each event")
    parser.add_argument("--stride", type=int, default=1)
    parser.add_argument("--long", type=float, default=0.25, help="the long frame's length")
    parser.add_argument("--steps", default="plain,long")
    parser.add_argument("--events", default="", help="only around these events (crash, orb, jump, go, or a label)")
    parser.add_argument("--presses", default="", help="only these presses")
    parser.add_argument("--case", default="", help="only the cases of these names (kept)")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--out", default="/tmp/pair_sweep")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--plain", default="", help="the folder of an earlier plain run to take its events from")
    parser.add_argument("--sample", action="store_true", help="only the suite's sample")
    args = parser.parse_args()
    unknown = [p for p in args.presses.split(",") if p and p not in PRESSES]
    unknown += [m for m in args.steps.split(",") if m not in ("plain", "long")]
    if unknown or args.window < 0 or args.long <= 0:
        print("pair_sweep: unknown: %s" % ", ".join(unknown) if unknown else "pair_sweep: bad window or long frame",
              file=sys.stderr)
        return 2
    for path in (args.player, args.data):
        if not os.path.exists(path):
            print("pair_sweep: %s is not there (build first)" % path, file=sys.stderr)
            return 2
    # A case named is replayed to be looked at: its folder is kept.
    args.keep = args.keep or bool(args.case)
    scratch = harness.Scratch(out=args.out, keep=args.keep)
    sweep = Sweep(args, scratch)
    if args.plain:
        plain, status = args.plain, 0
    else:
        plain, status = sweep.run("plain", scenario_events({"events": RACE_EVENTS}), [PLAIN] * (RACE_FRAMES + 1),
                                  RACE_FRAMES)
    trace = read_trace(os.path.join(plain, "trace.txt"))
    if status != 0 or log_line(plain) != "log: 0 errors, 0 exceptions" or not any(w == "crash" for _, w in trace):
        print("pair sweep: the plain run did not race to a crash cleanly (%s)" % plain)
        return 1
    cases = cases_of(trace, RACE_FRAMES, args)
    if args.sample or args.case:
        names = SAMPLE if args.sample else args.case.split(",")
        cases = [c for c in cases if c[0] in names]
    if args.list:
        for f, what in trace:
            print("# event %s at frame %d" % (what, f))
        for name, _, _, end in cases:
            print("%s (%d frames)" % (name, end))
        scratch.finish(0)
        return 0
    print("pair sweep: %d cases" % len(cases), flush=True)
    summary = harness.Summary("pair sweep", quiet=True)

    def one(c):
        why = sweep.case(*c)
        scratch.done(os.path.join(scratch.root, c[0]), why)
        return c[0], why

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for name, why in pool.map(one, cases):
            summary.add(name, why)
    scratch.finish(summary.failed)
    return summary.end()

if __name__ == "__main__":
    sys.exit(main())
