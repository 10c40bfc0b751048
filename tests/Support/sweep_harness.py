"""The sweeps' harness: what every sweep under tools/ needs, in one place.

  Server       an Xvfb of the sweep's own on one presentation path, counted
               as started once it has said its display number, and stopped
               with the socket files it made removed once it is gone.
  Scratch      the sweep's folder and a folder per case, each with its own
               data and cache homes (player_env): a case that passed is
               removed as it ends, a failure's is kept and said at the end.
  Summary      each case's verdict as it comes, then the count: "NAME: P
               passed, F failed" and the failures again; the exit status.
  The game's way through its screens (PLAIN, TO_TUTORIAL, TAPS, the race's
  statistics), its input scripts (write_script, scenario_events), what a
  run leaves (read_trace, read_prefs, log_line, leaderboard_scores), the
  race on a copy of a data home (Races, seen_home, plain_run, base_events,
  and the record it stores: stored, whole) and the X tools' answers (xdo,
  top_windows, geometry, button_centre, close_window).

A sweep takes it in beside its own code, never another sweep's:

    ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    sys.path.insert(0, os.path.join(ROOT, "tests", "Support"))
    import sweep_harness as harness

    summary = harness.Summary("my sweep")
    scratch = harness.Scratch("my-sweep-", keep=args.keep)   # or out=DIR
    for name in cases:
        folder = scratch.case(name)
        try:
            with harness.Server(os.path.join(folder, "xvfb.log"), "shm") as server:
                env = harness.player_env(folder, display=server.display)
                why = run_the_case(env)           # None when it passed
        except harness.NotStarted as e:
            why = str(e)
        scratch.done(folder, why)
        summary.add(name, why)
    scratch.finish(summary.failed)
    return summary.end()

A server killed in the case (SIGKILL, a stopped one too) is still the
Server's to clear: its stop() and the `with` end it if it runs and remove
the socket files it was bound to, never another's.

A shell script starts its server with tests/Support/start_xvfb.sh and ends
it with its stop_xvfb, which call this module (main below).
"""
import ctypes
import json
import math
import os
import re
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
X_SOCKETS = "/tmp/.X11-unix"

sys.path.insert(0, os.path.join(ROOT, "tests", "Game"))
from demo_prefs import read as read_prefs  # noqa: E402,F401


# -- the X server ---------------------------------------------------------

class NotStarted(Exception):
    """The server did not start; the message carries its log. Not a
    RuntimeError: callers that retry a failed window manager on a new server
    must not take this for one. `process` is the ended server; what it left
    is cleared already."""

    def __init__(self, message, process):
        super().__init__(message)
        self.process = process


def arguments(path="shm", number=None, screens=("640x480x24",), noreset=True, extra=()):
    """Xvfb's arguments for a path: frames through shared memory ("shm"), a
    server without MIT-SHM ("noshm"), or one that also takes TCP
    connections ("tcp"), and any `extra` (without -displayfd)."""
    args = ["Xvfb"] + ([":%d" % number] if number is not None else [])
    for i, screen in enumerate(screens):
        args += ["-screen", str(i), screen]
    # Without -noreset the server resets whenever its last client leaves:
    # only a sweep of that very reset asks for a bare one.
    args += ["-noreset"] if noreset else []
    args += ["-listen", "tcp"] if path == "tcp" else ["-nolisten", "tcp"]
    if path == "noshm":
        args += ["-extension", "MIT-SHM"]
    return args + list(extra)


def bound_socket_files(pid):
    """The socket files under /tmp/.X11-unix that process PID is bound to:
    the kernel's own account (/proc/net/unix) of the sockets among its
    descriptors."""
    inodes = set()
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                link = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if link.startswith("socket:["):
                inodes.add(link[8:-1])
    except OSError:
        return []
    with open("/proc/net/unix") as f:
        return sorted(set(fields[7] for fields in (line.split() for line in f.read().splitlines()[1:])
                          if len(fields) >= 8 and fields[6] in inodes and fields[7].startswith(X_SOCKETS + "/")))


def pin_socket_files(paths):
    """Each socket file held by a descriptor of its own (O_PATH), taken while
    its server is bound to it: the file itself, which no later file can be
    taken for (a file's inode number is given again once it is freed, and a
    server taking the number since unlinks the old file and makes its own)."""
    pinned = {}
    for path in paths:
        try:
            fd = os.open(path, os.O_PATH | os.O_NOFOLLOW)
        except OSError:
            continue
        if stat.S_ISSOCK(os.fstat(fd).st_mode):
            pinned[path] = fd
        else:
            os.close(fd)
    return pinned


def remove_socket_files(pinned):
    """Removes each pinned socket file that is still the very file at its
    path, once the server bound to it is gone, and lets go of the pins. A
    server started with -displayfd writes no lock, and a killed server's
    file stays; a server that has taken the number since has made a file of
    its own, which stays. While the file is looked at and removed, the
    number's abstract name is held here where it is free, so that no server
    starting on the number puts its own file there between the look and
    the removal."""
    for path, fd in pinned.items():
        hold = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            try:
                hold.bind("\0" + path)
            except OSError:
                pass
            try:
                now, ours = os.lstat(path), os.fstat(fd)
            except OSError:
                continue
            if (now.st_dev, now.st_ino) == (ours.st_dev, ours.st_ino):
                os.unlink(path)
        finally:
            hold.close()
            os.close(fd)


class Server:
    """Starts Xvfb for `path` (on display `number`, or one it picks when
    None), with its `extra` options, its output in the file `log` (appended
    to with `append`), the command run under `prefix` (e.g. taskset, which
    execs it). It counts as started only once it has written its display
    number on -displayfd, which it does when it is ready to answer; a server
    that exits first, or says nothing within `timeout` seconds (None: as
    long as it runs), is killed, cleared and NotStarted raised with its own
    log's reason, so a sweep never runs its cases on a display that is not
    there.

    `process`, `number`, `display` (":N", "localhost:N" on the TCP path);
    `stop()` (also the end of a `with`) ends it and clears its files."""

    def __init__(self, log, path="shm", number=None, screens=("640x480x24",), noreset=True, prefix=(), timeout=30,
                 append=False, extra=()):
        self.path = path
        self.files = {}
        out = open(log, "a" if append else "w")
        start_of_log = out.tell()
        ready, write = os.pipe()
        try:
            self.process = subprocess.Popen(list(prefix) + arguments(path, number, screens, noreset, extra) +
                                            ["-displayfd", str(write)], stdout=out, stderr=out, pass_fds=(write,))
        finally:
            os.close(write)
            out.close()
        said = b""
        why = None
        end = None if timeout is None else time.monotonic() + timeout
        try:
            while not said.endswith(b"\n"):
                left = None if end is None else end - time.monotonic()
                # A blocking read alone waited on a silent server for ever,
                # whatever the time-out said.
                if left is not None and (left <= 0 or not select.select([ready], [], [], left)[0]):
                    why = "it said no display number within %g s" % timeout
                    break
                chunk = os.read(ready, 16)
                if not chunk:
                    break
                said += chunk
        finally:
            os.close(ready)
        if why is None and said.strip().isdigit():
            self.number = int(said.strip())
            # Its sockets are made before it says its number.
            self.files = pin_socket_files(bound_socket_files(self.process.pid))
            return
        if why is None:
            # The pipe closes as the server exits: its status comes a moment later.
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                why = "it closed its -displayfd, saying %r" % said
        if self.process.poll() is None:
            # A slow server may be bound already, on a number it has not said.
            self.files = pin_socket_files(bound_socket_files(self.process.pid))
        self.stop()
        why = why or "it exited with status %d" % self.process.returncode
        with open(log, "rb") as f:
            f.seek(start_of_log)
            text = f.read().decode(errors="replace")
        # The server's own reason, on one line: its fatal error's lines (a
        # usage text may come before them, and a sweep's summary cuts a long
        # line); else the end of what it wrote.
        reason = " ".join(l.replace("(EE)", "").strip() for l in text.splitlines()
                          if l.startswith(("(EE)", "Fatal server error")))
        reason = reason.strip() or text[-600:].strip() or "(it wrote nothing)"
        raise NotStarted("Xvfb did not start (%s): %s (its log %s)" % (why, reason, log), self.process)

    @property
    def pid(self):
        return self.process.pid

    @property
    def display(self):
        return ("localhost:%d" if self.path == "tcp" else ":%d") % self.number

    def running(self):
        return self.process.poll() is None

    def stop(self):
        """Ends the server (a stopped one too) and removes the socket files
        it was bound to, once it is gone."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        remove_socket_files(self.files)
        self.files = {}

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


# -- folders and homes ----------------------------------------------------

def remove_tree(path):
    """Removes a folder a sweep made, read-only folders in it too."""
    def writable(function, name, _):
        os.chmod(os.path.dirname(name), 0o700)
        if os.path.isdir(name) and not os.path.islink(name):
            os.chmod(name, 0o700)
        function(name)
    if os.path.lexists(path):
        shutil.rmtree(path, onerror=writable)


class Scratch:
    """The sweep's folder: `out` (made when missing), or a new temporary one
    named from `prefix` (in the folder `within`, else the system's).
    case(NAME) makes a case's folder afresh; done() removes it when the
    case passed (unless `keep`); finish() removes what the sweep made when
    nothing failed (unless `keep`) and says where a failure's folders are
    kept. `mode`, and case()'s: the folder's mode (a
    sweep whose runs are another user's opens them to it)."""

    def __init__(self, prefix="sweep-", out=None, keep=False, mode=None, within=None):
        self.keep = keep
        self.made_root = out is None or not os.path.exists(out)
        self.root = tempfile.mkdtemp(prefix=prefix, dir=within) if out is None else os.path.abspath(out)
        os.makedirs(self.root, exist_ok=True)
        self.made = []
        self._lock = threading.Lock()
        if mode is not None:
            os.chmod(self.root, mode)

    def case(self, name, mode=None):
        folder = os.path.join(self.root, name)
        remove_tree(folder)
        os.makedirs(folder)
        if mode is not None:
            os.chmod(folder, mode)
        with self._lock:
            self.made.append(folder)
        return folder

    def done(self, folder, why):
        """The case's verdict: its folder goes when it passed."""
        if not why and not self.keep:
            remove_tree(folder)

    def finish(self, failed):
        """The end of the sweep; `failed` counts the failures."""
        if self.keep or failed:
            print("folders kept in %s" % self.root, flush=True)
            return
        if self.made_root:
            remove_tree(self.root)
            return
        for folder in self.made:
            remove_tree(folder)


def player_env(folder, display=None, data="home", cache="cache", **extra):
    """The environment of a run: its data and cache homes in FOLDER (the
    player makes them as it needs them), llvmpipe's vectors as the suite
    has them, and on a display the X11 video driver (never Wayland's)."""
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, data), XDG_CACHE_HOME=os.path.join(folder, cache),
               LP_NATIVE_VECTOR_WIDTH="128")
    if display is not None:
        env.update(DISPLAY=display, SDL_VIDEODRIVER="x11")
        env.pop("WAYLAND_DISPLAY", None)
    env.update(extra)
    return env


def x_env(display):
    """The environment of an X tool on DISPLAY."""
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    return env


# -- the verdicts ---------------------------------------------------------

class Summary:
    """Each case's verdict said as it comes ("ok   NAME" or "FAIL NAME:
    WHY", with a detail in brackets), and at the end the count, "TITLE: P
    passed, F failed", and each failure again. `quiet`: passes are only
    counted (a table of thousands). Cases may end on several threads."""

    def __init__(self, title, quiet=False):
        self.title, self.quiet = title, quiet
        self.passed, self.failures, self.left = 0, [], []
        self._lock = threading.Lock()

    @property
    def failed(self):
        return len(self.failures)

    def add(self, name, why=None, detail=None):
        with self._lock:
            if why:
                self.failures.append((name, why))
            else:
                self.passed += 1
            if why or not self.quiet:
                print("%s %s%s%s" % ("FAIL" if why else "ok  ", name, ": " + why if why else "",
                                     " (%s)" % detail if detail else ""), flush=True)

    def left_out(self, what):
        """A case the sweep cannot run here, and why: said at the end."""
        with self._lock:
            self.left.append(what)

    def end(self):
        """Prints the count; the exit status: 0 when every case passed, 1 when
        one failed, 2 when no case ran (a sweep that checked nothing)."""
        for what in self.left:
            print("left out: " + what)
        print("%s: %d passed, %d failed" % (self.title, self.passed, len(self.failures)), flush=True)
        for name, why in self.failures:
            print("  %s: %s" % (name, why.splitlines()[0][:300] if why.strip() else why))
        if not self.failures and not self.passed:
            print("%s: no case ran, so nothing was checked" % self.title, file=sys.stderr)
            return 2
        return 1 if self.failures else 0


# -- the game's way, its input scripts and what a run leaves ---------------

# The plain step of a run, 1/60 s.
PLAIN = 0.016666667
# The engine's longest frame step (its time manager drops the rest of a
# longer frame), as the float it compares with.
LONGEST = struct.unpack("<f", struct.pack("<f", 1.0 / 3.0))[0]

# The way to the race at the plain step: RACE on the title screen, vehicle 1
# clicked on the turntable, PLAY (the first start: the tutorial level loads).
TO_TUTORIAL = ["1 tilt 0 0 -1",
               "223 mouse-down 160 218 0", "227 mouse-up 160 218 0",
               "302 mouse-down 232 212 0", "306 mouse-up 232 212 0",
               "363 mouse-down 160 398 0", "366 mouse-up 160 398 0"]
# Each tutorial page tapped well after its hint has come in and well before
# its five-second clock runs out.
TAPS = ["660 mouse-down 160 240 0", "663 mouse-up 160 240 0",
        "1000 mouse-down 160 240 0", "1003 mouse-up 160 240 0",
        "1260 mouse-down 160 240 0", "1263 mouse-up 160 240 0"]

# What a race leaves in the preferences (the game's statistic numbers): the
# best score of vehicle 1, the run's time, orbs, jumps, the chain at its end
# and the top speed.
SCORE, RUN_TIME, ORBS, JUMPS, CHAIN, TOP_SPEED = ("stat.best.8", "stat.best.13", "stat.best.7", "stat.best.11",
                                                  "stat.best.6", "stat.best.1")


def effective(step):
    return min(step, LONGEST)


def scenario_events(scenario):
    """(frame, event) pairs of a scenario's events, in frame order: its
    "events" lines, and those of its "file" in tests/Game."""
    lines = list(scenario["events"])
    if "file" in scenario:
        lines += open(os.path.join(ROOT, "tests", "Game", scenario["file"])).read().splitlines()
    events = []
    for line in lines:
        words = line.split()
        if not words or words[0].startswith("#") or words[0] == "seed" or words[1] == "step":
            continue
        events.append((int(words[0]), " ".join(words[1:])))
    events.sort(key=lambda e: e[0])
    return events


def write_script(path, events, steps, frames, seed=1):
    """The input script; without steps (None) it runs in real time."""
    lines = ["seed %d" % seed]
    last = None
    if steps is not None:
        lines.append("1 step %.17g" % steps[1])
        last = steps[1]
    by_frame = {}
    for frame, text in events:
        by_frame.setdefault(frame, []).append(text)
    for f in range(1, frames + 1):
        if steps is not None and steps[f] != last:
            lines.append("%d step %.17g" % (f, steps[f]))
            last = steps[f]
        for text in by_frame.get(f, []):
            lines.append("%d %s" % (f, text))
    open(path, "w").write("\n".join(lines) + "\n")


def read_trace(path, steps=None):
    """(frame, event) pairs of a run's game trace (VEXEL_GAME_TRACE): an
    event noted at game time t came in the frame whose time that is (at
    the plain step, or the steps by frame given)."""
    out = []
    if not os.path.exists(path):
        return out
    starts = None
    if steps is not None:
        starts, t = [0.0, 0.0], 0.0
        for f in range(2, len(steps)):
            t += effective(steps[f - 1])
            starts.append(t)
    for line in open(path).read().splitlines():
        t, _, what = line.partition(" ")
        try:
            t = float(t)
        except ValueError:
            continue
        if starts is None:
            out.append((int(round(t / PLAIN)) + 1, what))
        else:
            f = min(range(1, len(starts)), key=lambda i: abs(starts[i] - t))
            out.append((f, what))
    return out


def log_line(folder):
    """The last line the run in FOLDER printed (its player.out): the log's
    count of errors and exceptions on a clean end."""
    last = open(os.path.join(folder, "player.out"), errors="replace").read().splitlines()[-1:]
    return last[0] if last else "nothing"


def leaderboard_scores(store):
    """The best score on each leaderboard of the game service's store, by
    its category: "vehicle1" and the game's ("leaderboard")."""
    out = {}
    for entry in store.get("scores", []):
        name = "leaderboard" if entry.get("category") == "vexelracer.score" else entry.get("category")
        out[name] = max(out.get(name, entry["value"]), entry["value"])
    return out


# -- the race on a copy of a data home ---------------------------------------

# The tilt that steers hard to one side, and the frame it is held from
# (after the tutorial's last tap, or after PLAY on a home that has seen the
# tutorial; the race takes no steering before its go).
STEER = "tilt -0.7 0 -0.7"
STEER_FROM = 1300
STEER_FROM_SEEN = 368
# The frames of the start that makes a home that has seen the tutorial: past
# the tutorial's first page (the tutorial is owed until it has shown: PLAY
# at 363, its pages begin at about 440), then the quit, which saves.
SEEN_FRAMES = 470
# Frames the plain run goes at most (its results are in by then), and the
# frames the cases go on past the results.
PLAIN_FRAMES = 1900
PLAIN_FRAMES_SEEN = 1000
AFTER_RESULTS = 60
# Frames of the second start.
NEXT_START = 30
# The achievements the game registers, by their targets, and the prefix of
# their progress's preference keys.
ACHIEVEMENTS = {"achievement.launch": 2, "achievement.speed750": 1, "achievement.speed1000": 1,
                "achievement.speed1500": 1, "achievement.orbs": 500, "achievement.airtime": 600,
                "achievement.crashes": 100, "achievement.midairjump": 1}
PROGRESS_PREFIX = "achievement."


def base_events(seen=True):
    """The way to the race and the steering held from there: RACE, vehicle
    1, PLAY on a home that has seen the tutorial, else the tutorial's taps
    too."""
    if seen:
        return scenario_events({"events": TO_TUTORIAL}) + [(STEER_FROM_SEEN, STEER)]
    return scenario_events({"events": TO_TUTORIAL + TAPS}) + [(STEER_FROM, STEER)]


def home_of(folder):
    return os.path.join(folder, "home")


def stored(folder):
    """The record the data home holds: the statistics' best score of
    vehicle 1, the vehicle's best and the two leaderboards' bests; and the
    achievements, as the store holds them and as the preferences' progress
    reports them (percentages)."""
    prefs, store = {}, {}
    for root, _, files in os.walk(home_of(folder)):
        if "prefs" in files:
            prefs = read_prefs(os.path.join(root, "prefs"))
        if "game-service.json" in files:
            try:
                store = json.load(open(os.path.join(root, "game-service.json")))
            except ValueError:
                store = {"unreadable": True}
    boards = leaderboard_scores(store) if "unreadable" not in store else {"unreadable": True}
    record = {"statistics": prefs.get(SCORE), "vehicle1": prefs.get("vehicle1"),
              "leaderboard vehicle1": boards.get("vehicle1"), "leaderboard": boards.get("leaderboard")}
    in_store = {a.get("identifier"): a.get("percentComplete") for a in store.get("achievements", [])}
    in_prefs = {}
    for name, target in ACHIEVEMENTS.items():
        progress = prefs.get(PROGRESS_PREFIX + name, 0)
        if progress:
            in_prefs[name] = min(math.ceil(progress / target * 100), 100)
    return record, in_store, in_prefs


def whole(record):
    """None when the record is one (all the same score, or all absent),
    else how it is split. A vehicle's best of 0 is not stored (it is the
    best's default): beside a stored race it reads as 0."""
    if record["vehicle1"] is None and any(v is not None for v in record.values()):
        record = dict(record, vehicle1=0)
    values = set(v for v in record.values())
    if len(values) == 1:
        return None
    return ", ".join("%s %s" % (k, v) for k, v in sorted(record.items()))


class Races:
    """Races played headless at the plain step with the game's trace on,
    each in a case folder of `scratch` (a Scratch) on a copy of the home in
    `seen` (None: a fresh home). `args.player` and `args.data` are the
    player and its data folder."""

    def __init__(self, args, scratch):
        self.args, self.scratch = args, scratch
        self.seen = None

    def env(self, folder, display=None):
        return player_env(folder, display, VEXEL_GAME_TRACE=os.path.join(folder, "trace.txt"),
                          VEXEL_GAME_TRACE_STATE="1")

    def command(self, folder, frames, extra=()):
        return [self.args.player, "--data", self.args.data, "--headless", "--frames", str(frames),
                "--input-script", os.path.join(folder, "input.txt")] + list(extra)

    def fresh(self, name, events, frames, first=False):
        """The case's folder, its home copied from `seen` (unless `first`)
        and its input script written."""
        folder = self.scratch.case(name)
        if self.seen is not None and not first:
            shutil.copytree(home_of(self.seen), home_of(folder), symlinks=True)
        write_script(os.path.join(folder, "input.txt"), sorted(events, key=lambda e: e[0]), [PLAIN] * (frames + 1), frames)
        return folder

    def run(self, name, events, frames, first=False):
        folder = self.fresh(name, events, frames, first)
        with open(os.path.join(folder, "player.out"), "w") as out:
            status = subprocess.call(self.command(folder, frames), env=self.env(folder), stdout=out,
                                     stderr=subprocess.STDOUT, timeout=1800)
        return folder, status

    def next_start(self, folder):
        """A second start on the same data home, a few frames long."""
        with open(os.path.join(folder, "next.out"), "w") as out:
            return subprocess.call([self.args.player, "--data", self.args.data, "--headless", "--frames", str(NEXT_START)],
                                   env=dict(self.env(folder), VEXEL_GAME_TRACE=os.path.join(folder, "next-trace.txt")),
                                   stdout=out, stderr=subprocess.STDOUT, timeout=600)

    def finish(self, folder, why):
        self.scratch.done(folder, why)
        return why


def seen_home(races):
    """A home that has seen the tutorial, made by the game: RACE, vehicle 1,
    PLAY, and the quit once the tutorial has shown. None and why when its preferences
    do not say the tutorial was seen, or hold a race."""
    folder, status = races.run("seen", scenario_events({"events": TO_TUTORIAL}), SEEN_FRAMES, first=True)
    prefs = {}
    for root, _, files in os.walk(home_of(folder)):
        if "prefs" in files:
            prefs = read_prefs(os.path.join(root, "prefs"))
    record = stored(folder)[0]
    if status != 0 or prefs.get("firstStart") != 1:
        return None, "the start that sees the tutorial did not store it (status %d, %s)" % (status, folder)
    if any(v is not None for v in record.values()):
        return None, "the home that has seen the tutorial holds a race already (%s)" % folder
    return folder, None


def plain_run(races, name="plain", seen=True):
    """The plain race: the frames of the countdown's start and end, the
    crash, the results, and the score."""
    folder, status = races.run(name, base_events(seen), PLAIN_FRAMES_SEEN if seen else PLAIN_FRAMES, first=not seen)
    trace = read_trace(os.path.join(folder, "trace.txt"))
    firsts = {}
    for f, w in trace:
        firsts.setdefault(w.lower() if w.split()[0] not in ("results", "state") else w.split()[0], f)
    results = [int(w.split()[1]) for _, w in trace if w.startswith("results ")]
    if status != 0 or not all(k in firsts for k in ("enter race", "go", "crash", "enter results")) or not results:
        return None, "the plain run did not race to a crash and its results (%s)" % folder
    if not firsts["enter race"] < firsts["go"] < firsts["crash"] < firsts["enter results"]:
        return None, "the plain run's race came out of order (%s)" % folder
    return {"countdown": (firsts["enter race"], firsts["go"]), "go": firsts["go"], "crash": firsts["crash"],
            "results": firsts["enter results"], "score": results[-1], "end": firsts["enter results"] + AFTER_RESULTS,
            "folder": folder}, None


# -- the X tools ------------------------------------------------------------

def xdo(*args, env=None):
    return subprocess.run(["xdotool"] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=15, text=True, env=env).stdout


def top_windows(env=None):
    """(id, name) of each named top window of the display."""
    out = subprocess.run(["xwininfo", "-root", "-children"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         env=env, timeout=15, text=True).stdout
    return re.findall(r"^\s+(0x[0-9a-f]+) \"([^\"]*)\"", out, re.M)


def geometry(window, env=None, viewable=False):
    """The window's place and size on the screen, or None; with `viewable`,
    None too while it is not mapped."""
    out = subprocess.run(["xwininfo", "-id", window], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=15,
                         text=True, env=env).stdout
    if viewable and "IsViewable" not in out:
        return None
    values = {}
    for key, name in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"), ("w", "Width"), ("h", "Height")):
        m = re.search(r"^\s*%s:\s+(-?\d+)" % name, out, re.M)
        if not m:
            return None
        values[key] = int(m.group(1))
    return values


def button_centre(g, labels, index):
    """Where the box program lays its buttons out: a row of buttons at least
    72 px wide (6 px a character and 28 of margin), 10 apart, centred, 14 px
    above the bottom edge, 25 px tall."""
    widths = [max(72, 6 * len(label) + 28) for label in labels]
    row = sum(widths) + 10 * (len(widths) - 1)
    x = g["x"] + (g["w"] - row) // 2 + sum(widths[:index]) + 10 * index + widths[index] // 2
    y = g["y"] + g["h"] - 14 - 25 // 2
    return x, y


def close_window(window, env=None):
    """Asks the window to close as a window manager does; whether it was asked."""
    return subprocess.call([sys.executable, os.path.join(ROOT, "tests", "Game", "close_window.py"), window],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, env=env) == 0


# -- for the shell tests (tests/Support/start_xvfb.sh) ----------------------

def serve(folder, extra):
    """A Server for a shell script, held until the script asks it to stop
    (SIGTERM, SIGINT or SIGHUP, or the script's own end): FOLDER/xvfb.pid
    holds the server's process (the script may stop or kill it) and then
    FOLDER/display its number; the stop ends the server and clears its
    socket files. Status 1, and the reason on standard error, when it does
    not start."""
    asked = []
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda *_: asked.append(True))
    # The script's end asks too, however it ended.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    if os.getppid() == 1:
        return 1
    try:
        server = Server(os.path.join(folder, "xvfb.log"), timeout=15, extra=extra)
    except NotStarted as e:
        print(e, file=sys.stderr)
        return 1
    try:
        for name, value in (("xvfb.pid", server.pid), ("display", server.number)):
            with open(os.path.join(folder, name + ".new"), "w") as f:
                f.write("%d\n" % value)
            os.rename(os.path.join(folder, name + ".new"), os.path.join(folder, name))
        while not asked:
            time.sleep(0.1)
    finally:
        server.stop()
    return 0


def main(argv):
    """  sweep_harness.py serve FOLDER [Xvfb options...]   (see serve)"""
    if len(argv) >= 2 and argv[0] == "serve":
        return serve(argv[1], argv[2:])
    print(main.__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
