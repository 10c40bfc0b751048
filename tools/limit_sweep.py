#!/usr/bin/env python3
"""The limit on a user's processes and threads (RLIMIT_NPROC), from just
above what the player's start checks for down to 1, each value under which
the player cannot work said in one line naming the limit, with status 1.

Each value runs twice as an ordinary user of the sweep's own (the limit
counts every process of the user, and root is not held to it): headless
through a race (the game's data and its demo input), and in a window on an
Xvfb of the sweep's own through the menu screens' scene, whose questions
each start the message box's process. Just above the start's check the run
passes the check and a later start (the box's process) finds the limit; it
ended in the box's "Resource temporarily unavailable" and the script's stack,
and the game went on answering questions no one saw.

A case passes when the run ends with status 0 and no line of the player's,
or with status 1 and exactly one line of the player's, which names the limit
(and nothing else: no log location, no stack, no crash).

    tools/limit_sweep.py BUILD [--cores 2,3] [--above N]

BUILD is the build tree (build/default). --above: values above the start's
check to take too (default 2: the runs make every start there, and the
table shows it for more than one value). Status 0 when every case passed.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import signal
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402

USER = 54321  # no account: a user that runs nothing else
CRASH = re.compile(r"Segmentation fault|Got a SIG|Native stacktrace|terminate called|Aborted|\(Filename: |ERROR: [A-Za-z]+Sanitizer")
# What a box refused for the limit said before: the refusal and, after it,
# the script's stack (the scene's own expected errors carry stacks too, so
# the stack alone says nothing).
NOT_SHOWN = "message box could not be shown"


class BoxCloser:
    """Ends each box the run's user shows (the user's own processes, by pid):
    above the limit's reach a box starts and nobody answers it. A box ended
    so counts as closed; how many were is said with the case."""

    def __init__(self, uid):
        self.uid, self.closed, self.stop = uid, 0, threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.wait(0.5):
            found = subprocess.run(["pgrep", "-U", self.uid, "-f", "^vexel-message-box "], capture_output=True, text=True)
            for pid in found.stdout.split():
                try:
                    os.kill(int(pid), signal.SIGTERM)
                    self.closed += 1
                except ProcessLookupError:
                    pass

    def end(self):
        self.stop.set()
        self.thread.join()
        return self.closed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--cores", default=",".join(str(c) for c in sorted(os.sched_getaffinity(0))))
    parser.add_argument("--above", type=int, default=2)
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    player = os.path.join(args.build, "vexel-player")
    game = os.path.join(args.build, "Data")
    demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "Game", "demo.input")
    boxes = os.path.join(args.build, "tests", "Game", "scenes", "GameMenuScreens", "Data")
    for path in (player, game, demo, boxes):
        if not os.path.exists(path):
            print("limit sweep: %s is missing (build the tree first)" % path)
            return 2
    for tool in ("Xvfb", "taskset", "setpriv", "prlimit"):
        if shutil.which(tool) is None:
            print("limit sweep: %s is not installed (tools/setup.sh installs it)" % tool)
            return 2
    cores = len(args.cores.split(","))
    # What the start checks for: the player's ThreadsAtStart() beside its
    # main thread.
    checked = 5 + 3 * cores + 1
    as_user = ["taskset", "-c", args.cores]
    if os.geteuid() == 0:
        as_user += ["setpriv", "--reuid=%d" % USER, "--regid=%d" % USER, "--clear-groups"]
    # The set-up, proven: the runs are an ordinary user's, and that user
    # runs nothing else (the limit would count it).
    uid = subprocess.run(as_user + ["id", "-u"], capture_output=True, text=True).stdout.strip()
    if uid == "0" or not uid:
        print("limit sweep: the runs would be root's (uid %r): root is not held to the limit" % uid)
        return 2
    others = subprocess.run(["pgrep", "-U", uid], capture_output=True, text=True).stdout.split()
    if others:
        print("limit sweep: user %s already runs processes %s: they would count against the limit" % (uid, " ".join(others)))
        return 2
    # The runs are another user's: the folders are open to it.
    scratch = harness.Scratch("limit_sweep.", mode=0o777)
    try:
        server = harness.Server(os.path.join(scratch.root, "xvfb-shm.log"), "shm",
                                prefix=["taskset", "-c", args.cores.split(",")[0]], timeout=20)
    except harness.NotStarted as e:
        print("limit sweep: %s" % e)
        scratch.finish(0)
        return 2
    # A sweep stopped by a signal still takes its server down (finally).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    summary = harness.Summary("limit sweep")
    try:
        for limit in range(checked + args.above, 0, -1):
            for kind in ("headless", "window"):
                name = "limit %2d %s" % (limit, kind)
                home = scratch.case("%d-%s" % (limit, kind), mode=0o777)
                env = harness.player_env(home, HOME=home, data="data")
                if kind == "headless":
                    run = [player, "--data", game, "--headless", "--fixed-step", "0.05", "--frames", "600", "--input-script", demo]
                else:
                    env.update(DISPLAY=server.display, SDL_VIDEODRIVER="x11")
                    env.pop("WAYLAND_DISPLAY", None)
                    run = [player, "--data", boxes, "--fixed-step", "0.016666667", "--frames", "480", "--size", "480x320"]
                closer = BoxCloser(uid) if kind == "window" else None
                try:
                    done = subprocess.run(as_user + ["prlimit", "--nproc=%d" % limit] + run, cwd=home, env=env,
                                          capture_output=True, text=True, timeout=300)
                    out, status = done.stdout + done.stderr, done.returncode
                except subprocess.TimeoutExpired as timed_out:
                    out = (timed_out.stdout or b"").decode(errors="replace") + (timed_out.stderr or b"").decode(errors="replace")
                    status = None
                closed = closer.end() if closer else 0
                if status == 127 or "failed to execute" in out:
                    print("limit sweep: the player could not be started at all: " + out.strip())
                    return 2
                said = [line for line in out.splitlines() if line.startswith("vexel-player: ")
                        and not line.startswith("vexel-player: input script: ")]
                named = "(RLIMIT_NPROC, ulimit -u) is %d," % limit
                why = ""
                if status is None:
                    why = "still running after 300 s (a box shown, the limit not met?)"
                elif CRASH.search(out) or NOT_SHOWN in out:
                    why = "a crash, a log location, or a box refused in lines of its own"
                elif status == 0 and said:
                    why = "status 0 with a line of the player's"
                elif status == 0 and kind == "window" and not closed:
                    # Passing counts only once the boxes' starts were made.
                    why = "status 0 without a box shown: the menu's questions were not reached"
                elif status == 1 and (len(said) != 1 or named not in said[0]):
                    why = "status 1 without the one line naming the limit"
                elif status not in (0, 1):
                    why = "status %s" % status
                summary.add(name, why, "status %s%s%s" % (status, ", %d boxes shown, closed" % closed if closed else "",
                                                          (" | " + said[0]) if said and not why else ""))
                if why:
                    print("    " + "\n    ".join(out.splitlines()[-12:]))
                # The run's own words are printed: its home goes either way.
                scratch.done(home, None)
    finally:
        server.stop()
        scratch.finish(0)
    return summary.end()

if __name__ == "__main__":
    sys.exit(main())
