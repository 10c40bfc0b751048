#!/usr/bin/env python3
"""Race-end sweep: however a race ends, what it stores is one record.

The game's way to a race (the sweeps' harness's: RACE, vehicle 1, PLAY, the
first start's tutorial tapped through) is played headless on a fresh data
home at a plain step of 1/60 s with the game's trace on, the steering held
hard to one side from the tutorial's last page on: the vehicle turns into a
wall as the countdown ends. That first start is judged as the cases are
(row "first-results"). The cases themselves start on a data home that has
seen the tutorial (the game's own: a start that went to PLAY and quit, its
preferences holding no race), so their way to the race is RACE, vehicle 1,
PLAY and no tutorial (a case is some 750 frames, not 1900); a plain run on
such a home gives the frames of the countdown, the crash and the results,
and the score. Then each way the race can end is played on a data home of
its own:

  results        the race as it is, to its results and a second past them;
  quit@K         the window closed K frames after the crash (the input
                 script's quit), for every K up to the results;
  term@K int@K hup@K kill@K
                 SIGTERM, SIGINT, SIGHUP or SIGKILL once the crash is K
                 frames old (the frame is measured: the player is stopped
                 as its picture of the frame appears, and the case is named
                 by the frame it was stopped at);
  pause@J focus@J
                 the pause button, or the window's focus lost and back,
                 at frame J of the countdown (the steering still held),
                 RESUME pressed: the race runs to its results.

  reset          the settings' reset of a home holding a race's record, in
                 a real window on an X server of its own (Xvfb): SETTINGS and
                 RESET PROGRESS pressed by the input script, the question
                 box found on the screen and answered by a held click on its
                 "Reset" button (xdotool), the game then left to go on: the
                 notice box that follows answered by a held click on "OK",
                 and the window closed;
  reset-close@K reset-term@K reset-int@K reset-hup@K reset-kill@K
                 the window closed, or the signal, K frames after the frame
                 the confirm came in (stopped at the frame's picture as
                 above), up to a frame past the reset's saves (the game's
                 trace notes the reset's frame);
  reset-term#S reset-int#S reset-hup#S reset-kill#S
                 the signal at step S of the reset's saves (each save's
                 fsync of the new file, its link, its rename over the old
                 one and the folder's fsync, in the order the first reset
                 case made them): strace, attached once the confirm is
                 taken, sends it as the player enters that call.

Every case ends with a second start of the player on the same data home
(where a game ended between two saves is completed), and is judged by what
the data home then holds: the statistics' best score of vehicle 1, the
vehicle's best (`vehicle1`) and the best on both leaderboards must all be the
same score, or all be absent (the old record whole: the home was fresh);
and the store's achievements must be the percentages the preferences'
progress makes. A countdown case must also not steer before the go (the vehicle's traced
steering stays 0 until the go). A reset case must hold the old record
whole or nothing of it (the store forgets the player's scores with the
achievements). A case that cannot show it reached its moment (no crash, no
go, a signal after the results, no box, a confirm not taken, a step strace
did not stop at) fails as such.

  race_end_sweep.py [--player build/default/vexel-player] [--data build/default/Data]
                    [--kinds results,quit,term,int,hup,kill,pause,focus,reset] [--stride 1]
                    [--case NAME,...] [--sample] [--jobs 2] [--out DIR] [--keep] [--list]
                    [--first-start]

--first-start plays every case on a fresh home, through the tutorial.

Prints a line per case that fails, then the table's counts by kind. Exit
status 0 when every case holds, 1 when one does not, 2 for a command line it
cannot use.
"""
import argparse
import re
import os
import shutil
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "Support"))
import sweep_harness as harness  # noqa: E402
from sweep_harness import (PLAIN, write_script, read_trace, x_env, xdo, top_windows,  # noqa: E402
                           geometry, button_centre, close_window, base_events, home_of, stored, whole, seen_home,
                           plain_run)

# The pause button and RESUME (320 x 480 points), the frames between the
# pause button and RESUME (its 0.2 s wait, the race's exit, the pause
# screen's entry), between a press and its release, and the frames the
# window is without the focus.
PAUSE, RESUME = (160, 34), (160, 178)
PAUSE_LEAD = 40
HELD = 3
AWAY = 20
SIGNALS = {"term": signal.SIGTERM, "int": signal.SIGINT, "hup": signal.SIGHUP, "kill": signal.SIGKILL}
KINDS = ["results", "quit"] + list(SIGNALS) + ["pause", "focus", "reset"]

# The suite's sample (the plain race to its results is judged first in
# every run): the window closed and SIGTERM in the second before the
# results, and a focus change in the countdown with the steering held.
SAMPLE = ["quit@30", "term@20", "focus@60"]


def achievements_split(in_store, in_prefs):
    """None when the store's achievements are the preferences' progress,
    else how they differ."""
    names = sorted(set(in_store) | set(in_prefs))
    diff = ["%s store %s prefs %s" % (n, in_store.get(n), in_prefs.get(n)) for n in names
            if in_store.get(n) != in_prefs.get(n)]
    return ", ".join(diff) or None


class Sweep(harness.Races):
    """The harness's races, and a race signalled at a frame; a case's
    judge."""

    def signalled(self, name, events, frames, at, sig):
        """Runs the race and signals the player at frame AT: the frame's
        picture stops it (SIGSTOP), the signal follows and the player goes
        on. The frame it was stopped at is returned."""
        folder = self.fresh(name, events, frames)
        shots = os.path.join(folder, "frames")
        os.makedirs(shots)
        target = os.path.join(shots, "frame%05d.png" % at)
        stopped_at = None
        with open(os.path.join(folder, "player.out"), "w") as out:
            proc = subprocess.Popen(self.command(folder, frames, ["--screenshot-every", "1", shots]),
                                    env=self.env(folder), stdout=out, stderr=subprocess.STDOUT)
            try:
                deadline = time.monotonic() + 1800
                while proc.poll() is None and time.monotonic() < deadline:
                    if os.path.exists(target):
                        proc.send_signal(signal.SIGSTOP)
                        names = [n for n in os.listdir(shots) if n.startswith("frame") and n.endswith(".png")]
                        stopped_at = max(int(n[5:10]) for n in names)
                        proc.send_signal(sig)
                        proc.send_signal(signal.SIGCONT)
                        break
                    time.sleep(0.0005)
                status = proc.wait(timeout=600)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(shots, ignore_errors=True)
        return folder, status, stopped_at

    def judge(self, folder, must_store=None):
        status = self.next_start(folder)
        if status != 0:
            return "the next start exited with %d (%s)" % (status, folder)
        record, in_store, in_prefs = stored(folder)
        split = whole(record)
        if split:
            return "the stored record is split: %s (%s)" % (split, folder)
        split = achievements_split(in_store, in_prefs)
        if split:
            return "the store's achievements are not the preferences': %s (%s)" % (split, folder)
        if must_store is not None and record["leaderboard"] != must_store:
            return "the results showed %s, stored %s (%s)" % (must_store, record["leaderboard"], folder)
        return None


def steered_before_go(trace):
    """The first traced frame of the race before its go whose steering is
    not 0, or None; and whether the go came at all."""
    racing = False
    for f, what in trace:
        if what == "go":
            return None, True
        racing = racing or what.lower() == "enter race"
        words = what.split()
        if racing and words[:1] == ["state"] and "steer" in words:
            steer = float(words[words.index("steer") + 1])
            if steer != 0:
                return f, False
    return None, False


def cases_of(plain, args):
    kinds = [k for k in args.kinds.split(",") if k]
    crash, results = plain["crash"], plain["results"]
    out = []
    if "results" in kinds:
        out.append("results")
    for kind in ("quit",) + tuple(SIGNALS):
        if kind in kinds:
            out += ["%s@%d" % (kind, k) for k in range(0, results - crash + 1, args.stride)]
    # Frame J of the countdown is J frames after the one that entered the
    # race: input comes before the frame's scripts, so the entering frame's
    # own input reaches the level before its race has begun (a focus lost
    # there stops the player before the race is entered, and the race
    # starts its countdown once the focus is back). The go's frame is the
    # countdown's last.
    start, go = plain["countdown"]
    for kind in ("pause", "focus"):
        if kind in kinds:
            out += ["%s@%d" % (kind, j) for j in range(1, go - start + 1, args.stride)]
    return out


def play_case(sweep, plain, name):
    """None when the case holds, else why not; and the frame a signal case
    was stopped at (its row in the table)."""
    kind, _, at = name.partition("@")
    at = int(at) if at else 0
    base = base_events(sweep.seen is not None)
    end = plain["end"]
    steered = base
    if kind == "results":
        folder, status = sweep.run(name, steered, end)
        if status != 0:
            return sweep.finish(folder, "the player exited with %d (%s)" % (status, folder)), None
        return sweep.finish(folder, sweep.judge(folder, plain["score"])), None
    if kind == "quit":
        folder, status = sweep.run(name, steered + [(plain["crash"] + at, "quit")], end)
        if status != 0:
            return sweep.finish(folder, "the player exited with %d (%s)" % (status, folder)), None
        trace = [w for _, w in read_trace(os.path.join(folder, "trace.txt"))]
        if "crash" not in trace and at > 0:
            return sweep.finish(folder, "no crash before the close (%s)" % folder), None
        return sweep.finish(folder, sweep.judge(folder)), None
    if kind in SIGNALS:
        folder, status, stopped = sweep.signalled(name, steered, end, plain["crash"] + at, SIGNALS[kind])
        if stopped is None:
            return sweep.finish(folder, "the player was never stopped at its frame (%s)" % folder), None
        k = stopped - plain["crash"]
        if k > plain["results"] - plain["crash"]:
            return sweep.finish(folder, "stopped after the results, at crash%+d (%s)" % (k, folder)), k
        expected = -SIGNALS[kind] if kind == "kill" else 0
        if status != expected:
            return sweep.finish(folder, "the player exited with %d (%s)" % (status, folder)), k
        return sweep.finish(folder, sweep.judge(folder)), k
    # A pause or a focus change at frame `at` of the countdown, the
    # steering held, RESUME: the race goes on to its results.
    start = plain["countdown"][0]
    f = start + at
    events = list(base)
    if kind == "pause":
        events += [(f, "mouse-down %d %d 0" % PAUSE), (f + HELD, "mouse-up %d %d 0" % PAUSE)]
        back = f + PAUSE_LEAD
    else:
        events += [(f, "focus-lost"), (f + AWAY, "focus-gained")]
        back = f + AWAY + PAUSE_LEAD
    events += [(back, "mouse-down %d %d 0" % RESUME), (back + HELD, "mouse-up %d %d 0" % RESUME)]
    folder, status = sweep.run(name, events, end + back - start)
    if status != 0:
        return sweep.finish(folder, "the player exited with %d (%s)" % (status, folder)), None
    trace = read_trace(os.path.join(folder, "trace.txt"))
    words = [w for _, w in trace]
    if "enter pause" not in words:
        return sweep.finish(folder, "the race was never paused (%s)" % folder), None
    early, went = steered_before_go(trace)
    if early is not None:
        return sweep.finish(folder, "the vehicle steered at frame %d, before the go (%s)" % (early, folder)), None
    if not went:
        return sweep.finish(folder, "the countdown never ended (%s)" % folder), None
    shown = [int(w.split()[1]) for w in words if w.startswith("results ")]
    if not shown:
        return sweep.finish(folder, "the race never reached its results (%s)" % folder), None
    return sweep.finish(folder, sweep.judge(folder, shown[-1])), None


# The reset's way in a window of 320 x 480 points: SETTINGS on the title
# screen, RESET PROGRESS on the settings screen. The boxes' titles and
# buttons are the game's English texts.
RESET_EVENTS = [(220, "mouse-down 160 275 0"), (222, "mouse-up 160 275 0"),
                (320, "mouse-down 160 244 0"), (323, "mouse-up 160 244 0")]
RESET_QUESTION, RESET_BUTTONS = "Reset progress?", ["Cancel", "Reset"]
RESET_NOTICE, NOTICE_BUTTONS = "Progress reset", ["OK"]
RESET_LOG_LINE = "resetting all progress"
# The frames a reset case may go (it ends by its signal or close long
# before), and how long a hand holds the click on a box's button (ms).
RESET_FRAMES = 3000
HOLD_MS = 150
# The calls a durable save makes that the step cases stop at.
STEP_CALLS = ("fsync", "linkat", "rename")
SAVE_NAMES = {"prefs": "prefs", "game-service.json": "store"}


def find_window(env, title, seconds, proc=None):
    """The top window of that title on the display and its geometry, or
    (None, None) when none shows within the time (or the player ended)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for window, name in top_windows(env):
            if name == title:
                g = geometry(window, env, viewable=True)
                if g:
                    return window, g
        if proc is not None and proc.poll() is not None:
            break
        time.sleep(0.05)
    return None, None


def held_click(env, g, labels, index):
    """A click held as a hand holds it on the box's button."""
    x, y = button_centre(g, labels, index)
    xdo("mousemove", x, y, env=env)
    time.sleep(0.05)
    xdo("mousedown", 1, env=env)
    time.sleep(HOLD_MS / 1000.0)
    xdo("mouseup", 1, env=env)


def newest_picture(shots):
    names = [n for n in os.listdir(shots) if n.startswith("frame") and n.endswith(".png")]
    return max(int(n[5:10]) for n in names) if names else 0


def read_steps(path, home):
    """The save calls strace saw in the data home, in order: (call, its
    count on its thread, the stored file it saves, the thread)."""
    seen, out = {}, []
    for line in open(path).read().splitlines():
        m = re.match(r"(\d+)\s+(%s)\((.*)" % "|".join(STEP_CALLS), line)
        if not m or home not in m.group(3):
            if m:
                seen[(m.group(1), m.group(2))] = seen.get((m.group(1), m.group(2)), 0) + 1
            continue
        key = (m.group(1), m.group(2))
        seen[key] = seen.get(key, 0) + 1
        # The file a call is of: the name it renames to, the temporary
        # name it links (".prefs.XXXX"), or the folder an fsync is of.
        target = None
        for name in SAVE_NAMES:
            if re.search(r"[/.]%s[\">.]" % re.escape(name), m.group(3)):
                target = SAVE_NAMES[name]
        if target is None:
            target = "store" if "/Documents" in m.group(3) else "prefs"
        folder = m.group(2) == "fsync" and not re.search(r"/#\d+>\(deleted\)", m.group(3))
        out.append((m.group(2), seen[key], target + (" folder" if folder else ""), m.group(1), m.group(3)))
    return out


class ResetCase:
    """One reset case on an X server of its own."""

    def __init__(self, sweep, name):
        self.sweep, self.name = sweep, name
        self.folder = os.path.join(sweep.scratch.root, name)
        self.server, self.player, self.tracer, self.shots = None, None, None, None
        self.asked = False

    def start(self, record_home, shots):
        self.sweep.scratch.case(self.name)
        shutil.copytree(record_home, home_of(self.folder), symlinks=True)
        write_script(os.path.join(self.folder, "input.txt"), RESET_EVENTS, None, RESET_EVENTS[-1][0])
        try:
            self.server = harness.Server(os.path.join(self.folder, "xvfb.log"), timeout=15, append=True)
        except harness.NotStarted as e:
            return str(e)
        self.env = x_env(self.server.display)
        # The shader cache's own saves stay out of the step cases' counts.
        env = dict(self.sweep.env(self.folder, self.server.display), MESA_SHADER_CACHE_DISABLE="true")
        env.pop("VEXEL_GAME_TRACE_STATE", None)
        args = [self.sweep.args.player, "--data", self.sweep.args.data, "--fixed-step", str(PLAIN), "--size", "320x480",
                "--frames", str(RESET_FRAMES), "--input-script", os.path.join(self.folder, "input.txt")]
        self.shots = None
        if shots:
            self.shots = os.path.join(self.folder, "frames")
            os.makedirs(self.shots)
            args += ["--screenshot-every", "1", self.shots]
        self.out = os.path.join(self.folder, "player.out")
        self.player = subprocess.Popen(args, env=env, stdout=open(self.out, "w"), stderr=subprocess.STDOUT)
        return None

    def begin(self, record_home, shots):
        """The set-up and the confirm: None once the game took the confirm,
        else why not. A player that could not open its display is set up
        once more on a new server (seen on a busy machine: the server
        named a display the player then could not open); no case has
        reached its moment then, so none is retried."""
        why = self.start(record_home, shots) or self.confirm()
        if why and self.player is not None and self.player.poll() is not None and not self.asked:
            lines = open(self.out).read().strip().splitlines()
            print("race-end sweep: %s: the player ended on %s before its question (%s); once more on a new server" % (
                self.name, self.env["DISPLAY"], lines[-1] if lines else "nothing printed"), flush=True)
            self.stop()
            why = self.start(record_home, shots) or self.confirm()
        return why

    def confirm(self):
        """The question box answered by a held click on "Reset": None once
        the game took it (its log line), else why not."""
        box, g = find_window(self.env, RESET_QUESTION, 120, self.player)
        self.asked = box is not None
        if box is None and self.player.poll() is not None:
            return "the player ended (status %d) before the reset's question box showed" % self.player.returncode
        if box is None:
            return "the reset's question box never showed"
        held_click(self.env, g, RESET_BUTTONS, 1)
        end = time.monotonic() + 20
        while time.monotonic() < end:
            if RESET_LOG_LINE in open(self.out).read():
                return None
            if self.player.poll() is not None:
                break
            time.sleep(0.002)
        return "the game did not take the box's confirm"

    def main_window(self):
        return find_window(self.env, "Vexel Racer", 5)[0]

    def wait(self, seconds=120):
        try:
            return self.player.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def reset_frame(self):
        frames = [f for f, w in read_trace(os.path.join(self.folder, "trace.txt")) if w == "reset"]
        return frames[0] if frames else None

    def stop(self):
        for p in [self.tracer, self.player]:
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()
        # The boxes are the player's children: they end with its
        # connection, or with the server.
        if self.server:
            self.server.stop()
            self.server = None
        if self.shots:
            shutil.rmtree(self.shots, ignore_errors=True)


def judge_reset(sweep, folder, old):
    """The next start's record: the old one whole, or nothing of it."""
    why = sweep.judge(folder)
    if why:
        return why
    record = stored(folder)[0]
    value = set(v for v in record.values() if v is not None) or {None}
    if value not in ({old}, {None}):
        return "the record is neither the old one (%s) nor gone: %s (%s)" % (old, record, folder)
    return None


def reset_shown(sweep, record_home, old):
    """The reset that goes on: the notice answered, the window closed; strace
    sees the reset's saves. The frames from the confirm to the reset's, and
    the steps of its saves; or why the case failed."""
    case = ResetCase(sweep, "reset")
    try:
        why = case.begin(record_home, shots=True)
        if why:
            return None, why + " (%s)" % case.folder
        confirmed = newest_picture(case.shots) + 1
        case.tracer = subprocess.Popen(["strace", "-f", "-qq", "-y", "-p", str(case.player.pid), "-e",
                                        "trace=" + ",".join(STEP_CALLS), "-o", os.path.join(case.folder, "strace.txt")],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        notice, g = find_window(case.env, RESET_NOTICE, 60, case.player)
        if notice is None:
            return None, "the reset's notice never showed (%s)" % case.folder
        held_click(case.env, g, NOTICE_BUTTONS, 0)
        time.sleep(0.5)
        if find_window(case.env, RESET_NOTICE, 0)[0] is not None:
            return None, "the notice stayed after its OK (%s)" % case.folder
        main = case.main_window()
        if main is None or not close_window(main, case.env):
            return None, "the game's window could not be closed (%s)" % case.folder
        status = case.wait()
        if status != 0:
            return None, "the player exited with %s (%s)" % (status, case.folder)
        case.tracer.wait(timeout=60)
        reset = case.reset_frame()
        if reset is None:
            return None, "the game's trace has no reset (%s)" % case.folder
        steps = read_steps(os.path.join(case.folder, "strace.txt"), home_of(case.folder))
        threads = set(s[3] for s in steps)
        names = [s[2] for s in steps if s[0] == "rename"]
        if len(threads) != 1 or set(names) != {"prefs", "store"}:
            return None, "strace saw not the reset's saves of the preferences and the store on one thread: %s (%s)" % (
                [s[:3] for s in steps], case.folder)
        why = judge_reset(sweep, case.folder, old)
        if why:
            return None, why
        record = stored(case.folder)[0]
        if any(v is not None for v in record.values()):
            return None, "the reset went on and the record is still there: %s (%s)" % (record, case.folder)
        return {"frames": reset - confirmed, "steps": [s[:3] for s in steps]}, None
    finally:
        case.stop()


def reset_cases(reference, args):
    out = []
    last = reference["frames"] + 1
    frames = sorted(set(range(0, last + 1, args.stride)) | {last - 2, last - 1, last})
    for kind in ("close",) + tuple(SIGNALS):
        out += ["reset-%s@%d" % (kind, k) for k in frames if k >= 0]
    for kind in SIGNALS:
        out += ["reset-%s#%d" % (kind, i + 1) for i in range(len(reference["steps"]))]
    return out


def play_reset_case(sweep, reference, record_home, old, name):
    """None when the case holds, else why not; and its row (the frames
    from the confirm it was stopped at, or the step)."""
    kind, at_step, arg = re.match(r"reset-(\w+)([@#])(\d+)$", name).groups()
    arg = int(arg)
    case = ResetCase(sweep, name)
    row = None
    try:
        why = case.begin(record_home, shots=at_step == "@")
        if why:
            return why + " (%s)" % case.folder, None
        expected = -signal.SIGKILL if kind == "kill" else 0
        if at_step == "@":
            confirmed = newest_picture(case.shots) + 1
            target = os.path.join(case.shots, "frame%05d.png" % (confirmed + arg))
            end = time.monotonic() + 120
            while case.player.poll() is None and time.monotonic() < end and not os.path.exists(target):
                time.sleep(0.0005)
            if not os.path.exists(target):
                return "the player was never at confirm%+d (%s)" % (arg, case.folder), None
            case.player.send_signal(signal.SIGSTOP)
            row = newest_picture(case.shots) - confirmed
            if kind == "close":
                main = case.main_window()
                if main is None or not close_window(main, case.env):
                    case.player.send_signal(signal.SIGCONT)
                    return "the game's window could not be closed (%s)" % case.folder, row
            else:
                case.player.send_signal(SIGNALS[kind])
            case.player.send_signal(signal.SIGCONT)
        else:
            call, count, what = reference["steps"][arg - 1]
            row = "%s %s #%d" % (what, call, count)
            case.tracer = subprocess.Popen(
                ["strace", "-f", "-qq", "-y", "-p", str(case.player.pid), "-e", "trace=" + ",".join(STEP_CALLS),
                 "-e", "inject=%s:signal=%s:when=%d" % (call, signal.Signals(SIGNALS[kind]).name[3:], count),
                 "-o", os.path.join(case.folder, "strace.txt")], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        status = case.wait()
        if status is None:
            return "the player did not end (%s)" % case.folder, row
        if case.tracer is not None:
            case.tracer.wait(timeout=60)
            log = open(os.path.join(case.folder, "strace.txt")).read()
            steps = read_steps(os.path.join(case.folder, "strace.txt"), home_of(case.folder))
            # The signal strace sends comes from the kernel's side; a
            # SIGKILL at a call's entry keeps the call from running.
            sent = ("+++ killed by SIGKILL +++" in log and len(steps) == arg
                    if kind == "kill" else "si_code=SI_KERNEL" in log)
            if len(steps) < arg or steps[arg - 1][:3] != (call, count, what) or not sent:
                return "strace did not stop the player at %s: %s (%s)" % (row, [s[:3] for s in steps], case.folder), row
        if status != expected:
            return "the player exited with %d (%s)" % (status, case.folder), row
        reset = case.reset_frame()
        if at_step == "@" and reset is not None and row is not None and row < 0:
            return "the signal came before the confirm (%s)" % case.folder, row
        return judge_reset(sweep, case.folder, old), row
    finally:
        case.stop()



def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--player", default=os.path.join(ROOT, "build/default/vexel-player"))
    parser.add_argument("--data", default=os.path.join(ROOT, "build/default/Data"))
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--stride", type=int, default=1, help="every N-th frame only")
    parser.add_argument("--case", default="", help="only the cases of these names (kept)")
    parser.add_argument("--sample", action="store_true", help="only the suite's sample")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--out", default="/tmp/race_end_sweep")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--first-start", action="store_true", help="every case on a fresh home, through the tutorial")
    args = parser.parse_args()
    unknown = [k for k in args.kinds.split(",") if k and k not in KINDS]
    if unknown or args.stride < 1 or args.jobs < 1:
        parser.error("unknown kinds: %s" % ", ".join(unknown) if unknown else "--stride and --jobs take 1 or more")
    for path in (args.player, args.data):
        if not os.path.exists(path):
            parser.error("%s is not there (build first)" % path)
    # A case named is replayed to be looked at: its folder is kept.
    args.keep = args.keep or bool(args.case)
    scratch = harness.Scratch(out=args.out, keep=args.keep)
    sweep = Sweep(args, scratch)
    # The first start, through the tutorial, to its results: the row the
    # cases' short way leaves out, judged before any case counts.
    # The home that has seen the tutorial is made meanwhile.
    def first_start():
        first, why = plain_run(sweep, "first-results", seen=False)
        return first, why or sweep.judge(first["folder"], first["score"])

    with ThreadPoolExecutor(max_workers=2) as pool:
        started = pool.submit(first_start)
        seen = pool.submit(seen_home, sweep) if not args.first_start else None
        first, why = started.result()
        seen_folder, seen_why = seen.result() if seen else (None, None)
    if why:
        print("race-end sweep: the first start: %s" % why)
        return 1
    plain = first
    if not args.first_start:
        sweep.seen, why = seen_folder, seen_why
        if not why:
            plain, why = plain_run(sweep)
        if why:
            print("race-end sweep: %s" % why)
            return 1
    print("race-end sweep: countdown frames %d-%d, go %d, crash %d, results %d, score %d" % (
        plain["countdown"][0], plain["countdown"][1], plain["go"], plain["crash"], plain["results"], plain["score"]),
        flush=True)
    names = cases_of(plain, args)
    reset = "reset" in args.kinds.split(",")
    if args.sample:
        names, reset = SAMPLE, False
    if args.case:
        names = args.case.split(",")
        reset = any(n.startswith("reset") for n in names)
        names = [n for n in names if not n.startswith("reset")]
    if args.list:
        print("\n".join(names + (["reset", "reset-{close,term,int,hup,kill}@K for K from the confirm's frame past the saves'",
                                   "reset-{term,int,hup,kill}#S for each step S of the saves"] if reset else [])))
        scratch.finish(0)
        return 0
    # The plain run's own record, before any case counts.
    why = sweep.judge(plain["folder"], plain["score"]) if plain is not first else None
    if why:
        print("race-end sweep: the plain run: %s" % why)
        return 1
    summary = harness.Summary("race-end sweep", quiet=True)
    rows = {}
    reference = None
    if reset:
        missing = [t for t in ("Xvfb", "xdotool", "xwininfo", "strace") if shutil.which(t) is None]
        if missing:
            print("race-end sweep: %s not installed (tools/setup.sh installs it): no reset case can run" % ", ".join(missing))
            return 1
        # The reset's cases start from the plain run's home, which holds its
        # race (judged whole above); the first goes on to the notice and
        # gives the frames and the steps of the reset's saves.
        reference, why = reset_shown(sweep, home_of(plain["folder"]), plain["score"])
        summary.add("reset", why)
        if not why:
            print("race-end sweep: reset: the saves %d frames after the confirm's frame, in steps %s" % (
                reference["frames"], "; ".join("#%d %s %s #%d" % (i + 1, w, c, n) for i, (c, n, w) in
                                               enumerate(reference["steps"]))), flush=True)
            all_reset = reset_cases(reference, args)
            chosen = args.case.split(",") if args.case else all_reset
            unknown = [n for n in chosen if n.startswith("reset-") and n not in all_reset]
            if unknown:
                print("race-end sweep: no such reset case: %s" % ", ".join(unknown))
                return 2
            names += [n for n in chosen if n.startswith("reset-")]
    print("race-end sweep: %d cases" % (len(names) + (1 if reset else 0)), flush=True)

    def one(name):
        if name.startswith("reset-"):
            why, row = play_reset_case(sweep, reference, home_of(plain["folder"]), plain["score"], name)
            return name, (sweep.finish(os.path.join(scratch.root, name), why), row)
        return name, play_case(sweep, plain, name)

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for name, (why, row) in pool.map(one, names):
            kind = name.partition("@")[0].partition("#")[0]
            if row is not None:
                rows.setdefault(kind, set()).add(row)
            summary.add(name, why)
    for kind in sorted(rows):
        if kind.startswith("reset-"):
            print("race-end sweep: %s at %s" % (kind, ", ".join(
                ("confirm%+d" % r) if isinstance(r, int) else r
                for r in sorted(rows[kind], key=lambda r: (isinstance(r, str), r if isinstance(r, int) else 0, str(r))))))
        else:
            print("race-end sweep: %s at crash+K for K in %s" % (kind, ",".join(str(k) for k in sorted(rows[kind]))))
    by_kind = {}
    failed = set(name for name, _ in summary.failures)
    for name in names + (["reset"] if reset else []):
        kind = name.partition("@")[0].partition("#")[0]
        by_kind.setdefault(kind, [0, 0])[0] += 1
        if name in failed:
            by_kind[kind][1] += 1
    print("race-end sweep: by kind: %s" % ", ".join("%s %d/%d" % (k, n - f, n) for k, (n, f) in sorted(by_kind.items())))
    scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
