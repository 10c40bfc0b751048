#!/usr/bin/env python3
"""Stored-file sweep: what another program does to a stored file while a race
runs, and what the game makes of it.

A home holding a race's record (made by the game: the tutorial seen, one race
run to its results) is copied for each case; the player races on it headless
(the sweeps' harness's race: RACE, vehicle 1, PLAY, the steering held to
one side, to the results and a quit). As the race's go appears in the game's
trace the player is stopped (SIGSTOP), the case's action is done to the
stored file, and the player goes on (SIGCONT): the action falls between the
saves of the start and the race's own. Each stored file (`prefs`, the game
service's `Documents/game-service.json`) by each action:

  nothing, read, a hard link made, a mode set to what it was, a mode
  changed, an extended attribute, times set back, times changed with the
  bytes kept, the bytes rewritten identically, the bytes changed, the file
  replaced by another, the file removed;

and what a person does to the whole data home while a race runs:

  cp -al of the vexel folder (a hard-link snapshot), chmod 644 of prefs,
  chmod -R u+rwX of the folder, an extended attribute on every stored file,
  tar --atime-preserve=replace -c of the folder.

A case holds when, after a second start on the same home:
- the file's bytes are what the action left them or changed only by the
  game: an action that keeps the bytes (or removes the file) costs nothing:
  the run's race is stored (the statistics' runs one more than before) in a
  record that is whole (one score, as the race-end sweep judges it), and
  nothing was said of another program;
- an action that changes the bytes keeps them: the file holds the other
  program's bytes once the run is over, the log says once "Did not save
  <file>: another program changed it ...", the player is told once
  ("Progress not saved"); for the store, the preferences have the race and
  its note, and the second start (which sets the other program's file
  aside: it is no store) completes the race there, the record whole.
A case that cannot show its set-up happened (no go, an action that did not
change what it should) fails as such.

A step of a save failing from the race's go, made from outside by
tests/Support/fsync_shim.c (LD_PRELOAD), for `prefs` and the store: a
file's sync, its folder's sync, its rename; EIO and ENOSPC; once, or until
the quit (then a next start with the disk back). A case holds when nothing
is said of another program, a save in place (its folder's sync failed) is
not said unsaved, a save not made is said; and after the next start every
save made with the disk back is made: the race is in `prefs` and on both
leaderboards (or, every save of `prefs` failing until the quit, in neither
file: the store hears of a race only once `prefs` holds its note), and no
note of it is left.

The reset's box in a window (an X server of its own, the boxes answered by
a held click) by what the files are: nothing, `prefs` kept (another
program's bytes written as the question shows), `prefs` unreadable (mode
000 for a user who is not root, a folder in its place for root), the store
kept, a full disk (every file's sync failing with ENOSPC from the question
until the box shows) and a slow disk (every sync slowed 0.3 s). A case holds
when the box says "Progress reset" only when both files took the reset (the
next start finds no record), and "Progress not reset" otherwise, the files
kept as they were found.

The third stored file, a wallpaper in the photo album, the table of the
names a person may keep in the album (each by a picture saved and a picture
whose save was killed), and every stored file by every step of a save
failing, run in one process of their own each case, by the test program's
whole tables (VEXEL_STORED_TABLE_FULL=1
build/default/tests/Plugins/Bindings/test_StoredFileTable), which this tool
runs last, as one case more.

  stored_file_sweep.py [--player build/default/vexel-player] [--data build/default/Data]
                       [--tests build/default/tests/Plugins/Bindings/test_StoredFileTable]
                       [--shim build/default/tests/Support/libvexel_fsync_shim.so]
                       [--case TEXT;...] [--jobs 2] [--out DIR] [--keep] [--list] [--no-tables]

Prints a line per case that fails, then "stored-file sweep: P passed, F
failed". A passing case's folder goes as it ends, a failing one's is kept
(--keep keeps them all). Exit status 0 when every case holds, 1 when one
does not, 2 for a command line it cannot use or when no case ran.
"""
import argparse
import errno
import os
import shutil
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sweep_harness as harness  # noqa: E402
from sweep_harness import ROOT, PLAIN, read_prefs, read_trace, home_of, stored, whole, write_script, x_env  # noqa: E402
from sweep_harness import top_windows, geometry, close_window  # noqa: E402
import race_end_sweep  # noqa: E402
from race_end_sweep import RESET_EVENTS, RESET_FRAMES, held_click  # noqa: E402

RUNS_PLAYED = "stat.total.5"
KEPT_LINE = "another program changed it while the game ran"


def stored_files(home):
    """The paths of prefs and game-service.json under a data home."""
    found = {}
    for root, _, files in os.walk(home):
        for name in ("prefs", "game-service.json"):
            if name in files:
                found[name] = os.path.join(root, name)
    return found


def tick():
    # A change made in the tick of the file system's clock of the last save
    # would not move the ctime.
    time.sleep(0.02)


def run_quiet(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, **kwargs).returncode


# Each action: (name, changes the bytes, function(path, folder) -> "" or why
# its set-up did not happen). FOLDER is the case's own folder.
def a_nothing(path, folder):
    return ""


def a_read(path, folder):
    return "" if open(path, "rb").read() else "nothing was read"


def a_link(path, folder):
    tick()
    os.link(path, os.path.join(folder, "snapshot-" + os.path.basename(path)))
    return "" if os.stat(path).st_nlink == 2 else "not two names"


def a_mode_same(path, folder):
    tick()
    before = os.stat(path)
    os.chmod(path, before.st_mode & 0o7777)
    return "" if os.stat(path).st_ctime_ns != before.st_ctime_ns else "the ctime did not move"


def a_mode_changed(path, folder):
    tick()
    before = os.stat(path)
    os.chmod(path, (before.st_mode & 0o7777) ^ 0o040)
    return "" if os.stat(path).st_mode != before.st_mode else "the mode is the same"


def a_xattr(path, folder):
    tick()
    os.setxattr(path, "user.backup.done", b"1")
    return "" if os.getxattr(path, "user.backup.done") == b"1" else "not set"


def a_times_back(path, folder):
    tick()
    before = os.stat(path)
    os.utime(path, ns=(before.st_atime_ns - 365 * 86400 * 10**9, before.st_mtime_ns - 365 * 86400 * 10**9))
    return "" if os.stat(path).st_mtime_ns < before.st_mtime_ns else "the time is the same"


def a_times_changed(path, folder):
    tick()
    before = os.stat(path)
    os.utime(path, ns=(before.st_atime_ns + 3600 * 10**9, before.st_mtime_ns + 3600 * 10**9))
    return "" if os.stat(path).st_mtime_ns > before.st_mtime_ns else "the time is the same"


def a_rewritten(path, folder):
    tick()
    before = os.stat(path)
    data = open(path, "rb").read()
    with open(path, "r+b") as f:
        f.truncate(0)
        f.write(data)
    after = os.stat(path)
    if after.st_ino != before.st_ino or open(path, "rb").read() != data:
        return "not the same file with the same bytes"
    return "" if after.st_mtime_ns != before.st_mtime_ns else "the mtime did not move"


def a_changed(path, folder):
    before = os.stat(path)
    with open(path, "r+b") as f:
        f.truncate(0)
        f.write(b"their own bytes\n")
    return "" if os.stat(path).st_ino == before.st_ino else "not rewritten in place"


def a_replaced(path, folder):
    before = os.stat(path)
    theirs = path + ".theirs"
    with open(theirs, "wb") as f:
        f.write(b"their own file\n")
    os.rename(theirs, path)
    return "" if os.stat(path).st_ino != before.st_ino else "not replaced"


def a_removed(path, folder):
    os.unlink(path)
    return "" if not os.path.exists(path) else "still there"


ACTIONS = [("nothing", False, a_nothing), ("read", False, a_read), ("a hard link made", False, a_link),
           ("a mode set to what it was", False, a_mode_same), ("a mode changed", False, a_mode_changed),
           ("an extended attribute", False, a_xattr), ("times set back", False, a_times_back),
           ("times changed with the bytes kept", False, a_times_changed),
           ("the bytes rewritten identically", False, a_rewritten), ("the bytes changed", True, a_changed),
           ("the file replaced by another", True, a_replaced), ("the file removed", False, a_removed)]


# What a person does to the whole data home: (name, function(home, folder)).
def h_snapshot(home, folder):
    tick()
    snapshot = os.path.join(folder, "snapshot")
    if run_quiet(["cp", "-al", os.path.join(home, "vexel"), snapshot]) != 0:
        return "cp -al failed"
    files = stored_files(home)
    return "" if all(os.stat(p).st_nlink == 2 for p in files.values()) else "the snapshot holds no link"


def h_chmod_prefs(home, folder):
    tick()
    path = stored_files(home)["prefs"]
    before = os.stat(path)
    os.chmod(path, 0o644)
    return "" if os.stat(path).st_ctime_ns != before.st_ctime_ns else "the ctime did not move"


def h_chmod_tree(home, folder):
    tick()
    before = {p: os.stat(p).st_ctime_ns for p in stored_files(home).values()}
    if run_quiet(["chmod", "-R", "u+rwX", os.path.join(home, "vexel")]) != 0:
        return "chmod failed"
    return "" if all(os.stat(p).st_ctime_ns != c for p, c in before.items()) else "a ctime did not move"


def h_xattr(home, folder):
    tick()
    for path in stored_files(home).values():
        os.setxattr(path, "user.backup.done", b"1")
    return ""


def h_tar(home, folder):
    tick()
    before = {p: os.stat(p).st_ctime_ns for p in stored_files(home).values()}
    if run_quiet(["tar", "--atime-preserve=replace", "-cf", os.path.join(folder, "backup.tar"), "-C", home, "vexel"]) != 0:
        return "tar failed"
    return "" if all(os.stat(p).st_ctime_ns != c for p, c in before.items()) else "a ctime did not move"


HOME_ACTIONS = [("cp -al snapshot", h_snapshot), ("chmod 644 prefs", h_chmod_prefs), ("chmod -R u+rwX", h_chmod_tree),
                ("extended attributes", h_xattr), ("tar --atime-preserve=replace", h_tar)]


# A step of a save failing from the race's go: (file, step, errno, once).
FAULT_STEPS = {"file sync": "file-sync", "folder sync": "folder-sync", "rename": "rename"}
FAULTS = [(f, step, e, once) for f in ("prefs", "game-service.json") for step in FAULT_STEPS
          for e in ("EIO", "ENOSPC") for once in (True, False)]
NOTE_BOARD = "unreported.leaderboard"

# The reset's box by what the files are.
RESETS = ["nothing", "prefs kept", "prefs unreadable", "the store kept", "a full disk", "a slow disk"]
RESET_DONE, RESET_NOT_DONE = "Progress reset", "Progress not reset"
NOTICES = ("Progress not read", "Progress not saved")


def fault_name(fault):
    f, step, e, once = fault
    return "fault: %s, %s failing with %s %s" % (f, step, e, "once" if once else "until the quit")


def case_names():
    names = ["%s: %s" % (f, a[0]) for f in ("prefs", "game-service.json") for a in ACTIONS]
    return (names + ["home: %s" % h[0] for h in HOME_ACTIONS] + [fault_name(f) for f in FAULTS]
            + ["reset: %s" % r for r in RESETS])


class Sweep(harness.Races):
    def raced(self, name, frames, act, extra_env=None):
        """The race on a copy of the record home, stopped at its go for ACT:
        the folder, the exit status and what ACT said ("" when done).
        EXTRA_ENV(folder) gives the player's further environment."""
        folder = self.fresh(name, harness.base_events(True) + [(frames - 5, "quit")], frames)
        trace = os.path.join(folder, "trace.txt")
        said = "the go never came"
        env = self.env(folder)
        if extra_env is not None:
            env.update(extra_env(folder))
        with open(os.path.join(folder, "player.out"), "w") as out:
            proc = subprocess.Popen(self.command(folder, frames), env=env, stdout=out,
                                    stderr=subprocess.STDOUT)
            try:
                deadline = time.monotonic() + 900
                while proc.poll() is None and time.monotonic() < deadline:
                    if os.path.exists(trace) and any(w == "go" for _, w in read_trace(trace)):
                        proc.send_signal(signal.SIGSTOP)
                        try:
                            words = [w for _, w in read_trace(trace)]
                            said = "the race ended before the action" if "crash" in words else act(folder)
                        except OSError as error:
                            said = "the action failed: %s" % error
                        proc.send_signal(signal.SIGCONT)
                        break
                    time.sleep(0.001)
                status = proc.wait(timeout=900)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        return folder, status, said


def log_of(folder):
    text = ""
    for name in ("player.out", "next.out"):
        p = os.path.join(folder, name)
        if os.path.exists(p):
            text += open(p, errors="replace").read()
    return text


def play_fault(sweep, plain, before_runs, name):
    """A step of a save of one file failing from the race's go (once, or
    until the quit), then a next start with the disk back."""
    f, step, e, once = [fault for fault in FAULTS if fault_name(fault) == name][0]
    frames = plain["end"]
    home = home_of(os.path.join(sweep.scratch.root, name))
    trigger = {}

    def extra_env(folder):
        path = stored_files(home_of(folder))[f]
        trigger["path"] = os.path.join(folder, "fault-on")
        env = {"LD_PRELOAD": sweep.args.shim, "VEXEL_FAULT_STEP": FAULT_STEPS[step],
               "VEXEL_FAULT_FOLDER": os.path.dirname(os.path.abspath(path)),
               "VEXEL_FAULT_ERRNO": str(getattr(errno, e)), "VEXEL_FAULT_WHILE": trigger["path"]}
        if once:
            env["VEXEL_FAULT_ONCE"] = "1"
        return env

    def act(folder):
        open(trigger["path"], "w").close()
        return ""
    folder, status, said = sweep.raced(name, frames, act, extra_env)
    if said:
        return sweep.finish(folder, "the set-up did not happen: %s (%s)" % (said, folder))
    if os.path.exists(trigger.get("path", "")):
        os.unlink(trigger["path"])
    if status != 0:
        return sweep.finish(folder, "the player exited with %d (%s)" % (status, folder))
    log = open(os.path.join(folder, "player.out"), errors="replace").read().splitlines()
    target = os.path.abspath(stored_files(home)[f])
    kept = [l for l in log if KEPT_LINE in l]
    could_not = [l for l in log if l.startswith("Could not save") and target in l]
    notices = [l for l in log if l.startswith("notice: Progress not saved")]
    if kept:
        return sweep.finish(folder, "said that another program changed it: %s (%s)" % (kept[0], folder))
    if step == "folder sync" and (could_not or notices):
        return sweep.finish(folder, "a save in place was said not saved: %s (%s)" % ((could_not + notices)[0], folder))
    if step != "folder sync" and (len(could_not) != 1 or len(notices) != 1):
        return sweep.finish(folder, "the save that failed was said %d times in the log, %d in a notice, not once (%s)"
                            % (len(could_not), len(notices), folder))
    lost = f == "prefs" and not once and step != "folder sync"
    after_run = read_prefs(stored_files(home)["prefs"])
    if f == "game-service.json" and not once and step != "folder sync" and after_run.get(NOTE_BOARD) != "vehicle1":
        return sweep.finish(folder, "the race the store did not take is not noted in prefs (%s)" % folder)
    if sweep.next_start(folder) != 0:
        return sweep.finish(folder, "the next start failed (%s)" % folder)
    prefs = read_prefs(stored_files(home)["prefs"])
    runs = prefs.get(RUNS_PLAYED)
    if runs != before_runs + (0 if lost else 1):
        return sweep.finish(folder, "prefs hold %s runs, not %d (%s)" % (runs, before_runs + (0 if lost else 1), folder))
    if prefs.get(NOTE_BOARD):
        return sweep.finish(folder, "the next start left the race's note (%s)" % folder)
    # Every save of prefs failed until the quit: the store never heard of
    # the race either (it is told only once prefs hold its note), so the
    # record is whole as well, the race in neither file.
    record = stored(folder)[0]
    split = whole(record)
    if split:
        return sweep.finish(folder, "the record is not whole after the next start: %s (%s)" % (split, folder))
    return sweep.finish(folder, None)


class ResetRun:
    """The settings' reset in a window on a copy of the record home, the
    boxes answered as a hand answers them, with the case's condition made
    as the question shows."""

    def __init__(self, sweep, name, record_home):
        self.sweep, self.what = sweep, name.partition(": ")[2]
        self.folder = sweep.scratch.case(name)
        self.home = home_of(self.folder)
        shutil.copytree(home_of(record_home), self.home, symlinks=True)
        self.files = {k: os.path.abspath(v) for k, v in stored_files(self.home).items()}
        self.trigger = os.path.join(self.folder, "fault-on")
        self.title, self.theirs, self.server, self.player = None, None, None, None

    def env(self):
        env = dict(self.sweep.env(self.folder, self.server.display), MESA_SHADER_CACHE_DISABLE="true")
        env.pop("VEXEL_GAME_TRACE_STATE", None)
        if self.what == "a full disk":
            env.update({"LD_PRELOAD": self.sweep.args.shim, "VEXEL_FAULT_STEP": "file-sync", "VEXEL_FAULT_ERRNO": "28",
                        "VEXEL_FAULT_FOLDER": "\n".join(os.path.dirname(p) for p in self.files.values()),
                        "VEXEL_FAULT_WHILE": self.trigger})
        elif self.what == "a slow disk":
            env.update({"LD_PRELOAD": self.sweep.args.shim, "VEXEL_FSYNC_DELAY_MS": "300"})
        return env

    def unreadable(self):
        """prefs made unreadable to the player: mode 000 where the player is
        not the superuser, a folder in its place where it is."""
        prefs = self.files["prefs"]
        if os.geteuid() != 0:
            os.chmod(prefs, 0)
            return
        os.rename(prefs, prefs + ".aside")
        os.mkdir(prefs)
        open(os.path.join(prefs, "kept"), "w").write("kept\n")

    def question(self):
        """What the case does as the question shows (before Reset)."""
        if self.what == "prefs kept":
            path = self.files["prefs"]
        elif self.what == "the store kept":
            path = self.files["game-service.json"]
        elif self.what == "a full disk":
            open(self.trigger, "w").close()
            return
        else:
            return
        self.theirs = (path, b"their own bytes\n")
        tick()
        with open(path, "wb") as out:
            out.write(self.theirs[1])

    def run(self):
        """None once the box was read and the window closed, else why not."""
        if self.what == "prefs unreadable":
            self.unreadable()
        write_script(os.path.join(self.folder, "input.txt"), RESET_EVENTS, None, RESET_EVENTS[-1][0])
        try:
            self.server = harness.Server(os.path.join(self.folder, "xvfb.log"), timeout=15, append=True)
        except harness.NotStarted as e:
            return str(e)
        xenv = x_env(self.server.display)
        args = [self.sweep.args.player, "--data", self.sweep.args.data, "--fixed-step", str(PLAIN), "--size", "320x480",
                "--frames", str(RESET_FRAMES), "--input-script", os.path.join(self.folder, "input.txt")]
        self.player = subprocess.Popen(args, env=self.env(), stdout=open(os.path.join(self.folder, "player.out"), "w"),
                                       stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 240
        asked = False
        while time.monotonic() < deadline and self.player.poll() is None:
            for window, title in top_windows(xenv):
                g = geometry(window, xenv, viewable=True)
                if not g:
                    continue
                if title in NOTICES or title in (RESET_DONE, RESET_NOT_DONE):
                    if title in (RESET_DONE, RESET_NOT_DONE):
                        self.title = title
                        if os.path.exists(self.trigger):
                            os.unlink(self.trigger)
                    held_click(xenv, g, ["OK"], 0)
                    time.sleep(0.3)
                elif title == race_end_sweep.RESET_QUESTION and not asked:
                    asked = True
                    self.question()
                    held_click(xenv, g, race_end_sweep.RESET_BUTTONS, 1)
                    time.sleep(0.3)
            if self.title is not None and not any(t in NOTICES + (RESET_DONE, RESET_NOT_DONE) for _, t in top_windows(xenv)):
                break
            time.sleep(0.05)
        if self.title is None:
            return "the reset's box never showed (%s)" % ("the question never showed" if not asked else "asked")
        main = race_end_sweep.find_window(xenv, "Vexel Racer", 5)[0]
        if main is None or not close_window(main, xenv):
            return "the game's window could not be closed"
        try:
            status = self.player.wait(timeout=120)
        except subprocess.TimeoutExpired:
            return "the player did not end after its window closed"
        return None if status == 0 else "the player exited with %d" % status

    def stop(self):
        if self.player is not None and self.player.poll() is None:
            self.player.kill()
            self.player.wait()
        if self.server:
            self.server.stop()
            self.server = None


def play_reset(sweep, record_home, name):
    case = ResetRun(sweep, name, record_home)
    try:
        why = case.run()
    finally:
        case.stop()
    if why:
        return sweep.finish(case.folder, "%s (%s)" % (why, case.folder))
    done = case.what in ("nothing", "a slow disk")
    expected = RESET_DONE if done else RESET_NOT_DONE
    if case.title != expected:
        return sweep.finish(case.folder, "the box said \"%s\", not \"%s\" (%s)" % (case.title, expected, case.folder))
    if case.theirs is not None and open(case.theirs[0], "rb").read() != case.theirs[1]:
        return sweep.finish(case.folder, "the other program's %s was not kept (%s)" % (case.theirs[0], case.folder))
    prefs = case.files["prefs"]
    if case.what == "prefs unreadable":
        kept = os.path.isfile(os.path.join(prefs, "kept")) if os.geteuid() == 0 else (os.stat(prefs).st_mode & 0o777) == 0
        if not kept:
            return sweep.finish(case.folder, "the unreadable prefs were not kept as they were (%s)" % case.folder)
        return sweep.finish(case.folder, None)
    if done or case.what == "a full disk":
        # Both files took it (a full disk freed before the quit: the quit's
        # saves made it): the next start finds no record.
        if sweep.next_start(case.folder) != 0:
            return sweep.finish(case.folder, "the next start failed (%s)" % case.folder)
        record = stored(case.folder)[0]
        if any(v is not None for v in record.values()):
            return sweep.finish(case.folder, "the next start finds a record: %s (%s)" % (record, case.folder))
    return sweep.finish(case.folder, None)


def play(sweep, plain, before_runs, name):
    if name.startswith("fault: "):
        return play_fault(sweep, plain, before_runs, name)
    if name.startswith("reset: "):
        return play_reset(sweep, plain["folder"], name)
    kind, _, what = name.partition(": ")
    frames = plain["end"]
    home = home_of(os.path.join(sweep.scratch.root, name))
    theirs = {}

    if kind == "home":
        act = dict(HOME_ACTIONS)[what]
        folder, status, said = sweep.raced(name, frames, lambda folder: act(home, folder))
        changes = False
        target = None
    else:
        action = [a for a in ACTIONS if a[0] == what][0]
        changes = action[1]

        def act(folder):
            path = stored_files(home)[kind]
            why = action[2](path, folder)
            if os.path.exists(path):
                theirs["bytes"] = open(path, "rb").read()
            return why
        folder, status, said = sweep.raced(name, frames, act)
        target = kind
    if said:
        return sweep.finish(folder, "the set-up did not happen: %s (%s)" % (said, folder))
    if status != 0:
        return sweep.finish(folder, "the player exited with %d (%s)" % (status, folder))
    log = open(os.path.join(folder, "player.out"), errors="replace").read()
    kept_lines = [l for l in log.splitlines() if KEPT_LINE in l and "Did not save" in l]
    notices = [l for l in log.splitlines() if l.startswith("notice: Progress not saved")]
    path = stored_files(home).get(target) if target else None
    after_run = open(path, "rb").read() if path else None
    if sweep.next_start(folder) != 0:
        return sweep.finish(folder, "the next start failed (%s)" % folder)
    files = stored_files(home)
    prefs = read_prefs(files["prefs"]) if "prefs" in files else {}
    if not changes:
        runs = prefs.get(RUNS_PLAYED)
        if runs != before_runs + 1:
            return sweep.finish(folder, "the race was not stored: runs %s, not %d (%s)" % (runs, before_runs + 1, folder))
        record = stored(folder)[0]
        split = whole(record)
        if split:
            return sweep.finish(folder, "the stored record is split: %s (%s)" % (split, folder))
        if kept_lines or notices:
            return sweep.finish(folder, "the player was told another program changed it: %s (%s)"
                                % ((kept_lines + notices)[0], folder))
        return sweep.finish(folder, None)
    if after_run != theirs.get("bytes"):
        return sweep.finish(folder, "the other program's bytes were not kept (%s)" % folder)
    if len(kept_lines) != 1 or target not in kept_lines[0]:
        return sweep.finish(folder, "said %d times that another program changed %s, not once (%s)"
                            % (len(kept_lines), target, folder))
    if len(notices) != 1:
        return sweep.finish(folder, "the player was told %d times, not once (%s)" % (len(notices), folder))
    if target == "game-service.json":
        # The race is in the preferences, noted for the store: the next
        # start (which sets the other program's file aside, as it is no
        # store) completes it there.
        if prefs.get(RUNS_PLAYED) != before_runs + 1:
            return sweep.finish(folder, "the preferences did not store the race (%s)" % folder)
        record = stored(folder)[0]
        split = whole(record)
        if split:
            return sweep.finish(folder, "the next start did not complete the race: %s (%s)" % (split, folder))
    return sweep.finish(folder, None)


def record_home(sweep):
    """A home that has seen the tutorial and holds one race's record, and
    its runs played."""
    seen, why = harness.seen_home(sweep)
    if why:
        return None, None, why
    sweep.seen = seen
    plain, why = harness.plain_run(sweep, "record")
    if why:
        return None, None, why
    if sweep.next_start(plain["folder"]) != 0:
        return None, None, "the record's next start failed"
    prefs = read_prefs(stored_files(home_of(plain["folder"]))["prefs"])
    if not prefs.get(RUNS_PLAYED):
        return None, None, "the record home holds no race (%s)" % plain["folder"]
    sweep.seen = plain["folder"]
    return plain, prefs[RUNS_PLAYED], None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--player", default=os.path.join(ROOT, "build/default/vexel-player"))
    parser.add_argument("--data", default=os.path.join(ROOT, "build/default/Data"))
    parser.add_argument("--tests", default=os.path.join(ROOT, "build/default/tests/Plugins/Bindings/test_StoredFileTable"))
    parser.add_argument("--shim", default=os.path.join(ROOT, "build/default/tests/Support/libvexel_fsync_shim.so"))
    parser.add_argument("--case", default="")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--out", default=None)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--no-tables", action="store_true")
    args = parser.parse_args()
    names = case_names()
    if args.case:
        # Names hold commas: several are split by ";" (or by "," when none
        # holds ";").
        wanted = [c for c in args.case.split(";" if ";" in args.case else ",") if c]
        names = [n for n in names if any(w in n for w in wanted)]
    if args.list:
        print("\n".join(names))
        return 0
    if not os.access(args.player, os.X_OK) or not os.path.isdir(args.data):
        print("no player or data: %s %s" % (args.player, args.data), file=sys.stderr)
        return 2
    if any(n.startswith(("fault: ", "reset: ")) for n in names) and not os.path.exists(args.shim):
        print("no fault shim: %s" % args.shim, file=sys.stderr)
        return 2
    args.player, args.data, args.shim = os.path.abspath(args.player), os.path.abspath(args.data), os.path.abspath(args.shim)
    scratch = harness.Scratch("vexel-stored-file-sweep-", out=args.out, keep=args.keep)
    summary = harness.Summary("stored-file sweep", quiet=True)
    sweep = Sweep(args, scratch)
    plain, before_runs, why = record_home(sweep)
    if why:
        print("set-up: %s" % why)
        scratch.finish(1)
        return 1
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for name, why in pool.map(lambda n: (n, play(sweep, plain, before_runs, n)), names):
            summary.add(name, why)
    if not args.no_tables:
        table = subprocess.run([args.tests], env=dict(os.environ, VEXEL_STORED_TABLE_FULL="1"), stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, timeout=1800)
        for line in table.stdout.splitlines():
            if "table:" in line or line.startswith("[  FAILED"):
                print(line)
        summary.add("the whole tables (%s)" % os.path.basename(args.tests),
                    "exit status %d" % table.returncode if table.returncode != 0 else None)
    scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
