#!/usr/bin/env python3
"""A thread or a process the player cannot start, each way a start can be
refused, said for its true reason, once.

Each way is made for real around the player, and proven made:

  limit-user   the limit on a user's processes and threads (RLIMIT_NPROC) at
               1, as an ordinary user of the sweep's own: the limit is named
  limit-root   the same limit as root, whom it does not bind: nothing is
               refused, the run ends with status 0 and no line
  stack-root   each thread's default stack larger than the machine's memory
  stack-user   (ulimit -s 64 GiB), as root and as the ordinary user: the
               system's words, never the process limit
  address      an address-space limit (ulimit -v 256 MiB): named, with what a
               start needs
  cgroup       a control group whose task limit (pids.max) is one above the
               player's main thread, proven by the group's count of refusals
               (where /sys/fs/cgroup is writable; skipped, and said, if not)
  no-box       the message box's program missing where the player is told
               to find its modules (VEXEL_PLAYER_MODULES): its process
               refused, said naming the program

each for the runs that reach the player's starts: headless through a race
(the start's threads, the loading thread, the saves' writer) and in a window
on an Xvfb of the sweep's own through the menu screens' questions (the
message box's process; the only run no-box takes). A case passes with status 1 and exactly one line of
the player's, which says the expected reason (no log location, no stack, no
crash), or, where nothing is refused, status 0 and no line.

    tools/refusal_sweep.py BUILD [--case WAY:KIND[,WAY:KIND...]] [--timeout S]

BUILD is the build tree (build/default). Ends with "refusal sweep: P
passed, F failed" (a case that cannot be made here is said as left out); a
failing case's folder is kept. Status 0 when every case passed, 1 when one
failed, 2 when the sweep could not set itself up.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402

USER = 54322  # no account: a user that runs nothing else
CRASH = re.compile(r"Segmentation fault|Got a SIG|Native stacktrace|terminate called|Aborted|\(Filename: |ERROR: [A-Za-z]+Sanitizer")
LIMIT = "(RLIMIT_NPROC, ulimit -u)"
NO_ROOM = "Resource temporarily unavailable"
GIB64 = 64 << 30
PIDS = "/sys/fs/cgroup/pids"

# way: (as the ordinary user, prlimit options, what the one line must hold
# (None: no line, status 0), what it must not hold)
WAYS = {
    "limit-user": (True, ["--nproc=1"], LIMIT + " is 1,", None),
    "limit-root": (False, ["--nproc=1"], None, None),
    "stack-root": (False, ["--stack=%d" % GIB64], NO_ROOM, LIMIT),
    "stack-user": (True, ["--stack=%d" % GIB64], NO_ROOM, LIMIT),
    "address": (False, ["--as=%d" % (256 << 20)], "(RLIMIT_AS, ulimit -v) is 256 MiB, and a start here needs ", LIMIT),
    "cgroup": (False, [], NO_ROOM, LIMIT),
    "no-box": (False, [], "cannot start the message box (", LIMIT),
}


class BoxCloser:
    """Closes each box the player shows (where nothing is refused, its
    questions open boxes nobody answers), found by the player's pid that
    the box is given: another run's boxes are left alone."""

    def __init__(self, pid):
        self.pattern, self.stop = "^vexel-message-box --parent %d " % pid, threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.wait(0.5):
            found = subprocess.run(["pgrep", "-f", self.pattern], capture_output=True, text=True)
            for pid in found.stdout.split():
                try:
                    os.kill(int(pid), signal.SIGTERM)
                except ProcessLookupError:
                    pass

    def end(self):
        self.stop.set()
        self.thread.join()


def cgroup_writable():
    return os.path.isdir(PIDS) and os.access(PIDS, os.W_OK)


def proven(way, as_user, folder):
    """The way's set-up seen in force for a process started as the player
    is: '' or what is wrong."""
    user = as_user if WAYS[way][0] else []
    shell = subprocess.run(user + ["prlimit"] + WAYS[way][1] + ["bash", "-c", "echo $UID; ulimit -s; ulimit -v; ulimit -u"],
                           capture_output=True, text=True, cwd=folder).stdout.split()
    uid, stack, address, nproc = (shell + ["?"] * 4)[:4]
    if WAYS[way][0] == (uid == "0"):
        return "the run would be %s's" % ("root" if uid == "0" else "user %s" % uid)
    if way.startswith("stack") and stack != str(GIB64 // 1024):
        return "ulimit -s is %s" % stack
    if way == "address" and address != str(256 << 10):
        return "ulimit -v is %s" % address
    if way.startswith("limit") and nproc != "1":
        return "ulimit -u is %s" % nproc
    return ""


def run_case(way, kind, args, as_user, display, home):
    """The case's run in its folder HOME (open to the ordinary user), which
    is its HOME and holds its data and cache homes."""
    env = harness.player_env(home, display if kind == "window" else None, data="data", cache="cache", HOME=home)
    player = args.player
    if way == "no-box":
        # The player's modules where it is told to find them, without the
        # box's program.
        beside = os.path.join(home, "modules")
        os.mkdir(beside)
        for name in os.listdir(args.build):
            if name.endswith(".so"):
                os.symlink(os.path.join(args.build, name), os.path.join(beside, name))
        env["VEXEL_PLAYER_MODULES"] = beside
    if kind == "headless":
        run = [player, "--data", args.game, "--headless", "--fixed-step", "0.05", "--frames", "300", "--input-script", args.demo]
    else:
        run = [player, "--data", args.boxes, "--fixed-step", "0.016666667", "--frames", "480", "--size", "480x320"]
    user = as_user if WAYS[way][0] else []
    group = None
    prefix = []
    if way == "cgroup":
        group = os.path.join(PIDS, "refusal_sweep.%d" % os.getpid())
        os.mkdir(group)
        with open(os.path.join(group, "pids.max"), "w") as f:
            f.write("2")
        # The shell joins the group, then becomes the player.
        prefix = ["sh", "-c", 'echo $$ > "$0"/cgroup.procs && exec "$@"', group]
    # prlimit and the shell become the player: its pid is the process's.
    process = subprocess.Popen(user + ["prlimit"] + WAYS[way][1] + prefix + run, cwd=home, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    closer = BoxCloser(process.pid)
    try:
        out, _ = process.communicate(timeout=args.timeout)
        status = process.returncode
    except subprocess.TimeoutExpired:
        process.kill()
        out, _ = process.communicate()
        status = None
    closer.end()
    refused_by_group = None
    if group is not None:
        with open(os.path.join(group, "pids.events")) as f:
            refused_by_group = int(f.read().split()[1])
        os.rmdir(group)
    said = [line for line in out.splitlines() if line.startswith("vexel-player: ") and not line.startswith("vexel-player: input script: ")]
    expected, never = WAYS[way][2], WAYS[way][3]
    why = ""
    if status is None:
        why = "still running after %d s" % args.timeout
    elif refused_by_group == 0:
        why = "the group refused nothing: the way was not made"
    elif CRASH.search(out) or "message box could not be shown" in out:
        why = "a crash, a log location, or a refusal in lines of its own"
    elif expected is None and (status != 0 or said):
        why = "status %s with %d lines of the player's (nothing is refused)" % (status, len(said))
    elif expected is not None and (status != 1 or len(said) != 1 or expected not in said[0] or (never and never in said[0])):
        why = "status %s without the one line saying %r%s" % (status, expected, " (and not %r)" % never if never else "")
    return why, status, said, out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--case", help="WAY:KIND[,WAY:KIND...], those cases alone")
    parser.add_argument("--timeout", type=int, default=300, help="seconds a run may take (a run still going then fails)")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.player = os.path.join(args.build, "vexel-player")
    args.game = os.path.join(args.build, "Data")
    args.demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "Game", "demo.input")
    args.boxes = os.path.join(args.build, "tests", "Game", "scenes", "GameMenuScreens", "Data")
    for path in (args.player, args.game, args.demo, args.boxes):
        if not os.path.exists(path):
            print("refusal sweep: %s is missing (build the tree first)" % path)
            return 2
    for tool in ("Xvfb", "setpriv", "prlimit"):
        if shutil.which(tool) is None:
            print("refusal sweep: %s is not installed (tools/setup.sh installs it)" % tool)
            return 2
    if os.geteuid() != 0:
        print("refusal sweep: runs as root (it needs root's runs and an ordinary user's)")
        return 2
    as_user = ["setpriv", "--reuid=%d" % USER, "--regid=%d" % USER, "--clear-groups"]
    others = subprocess.run(["pgrep", "-U", str(USER)], capture_output=True, text=True).stdout.split()
    if others:
        print("refusal sweep: user %d already runs processes %s: they would count against the limit" % (USER, " ".join(others)))
        return 2
    # A headless run shows no box: the box's program is missed only in a window.
    cases = [(way, kind) for way in WAYS for kind in ("headless", "window") if (way, kind) != ("no-box", "headless")]
    if args.case:
        cases = [tuple(case.split(":")) for case in args.case.split(",")]
    # The ordinary user's runs go in folders of the sweep's, open to it.
    scratch = harness.Scratch("refusal_sweep.", mode=0o777)
    summary = harness.Summary("refusal sweep")
    try:
        server = harness.Server(os.path.join(scratch.root, "xvfb-shm.log"), "shm",
                                prefix=["taskset", "-c", str(min(os.sched_getaffinity(0)))], timeout=20)
    except harness.NotStarted as e:
        print("refusal sweep: %s" % e)
        scratch.finish(1)
        return 2
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    try:
        for way, kind in cases:
            name = "%s:%s" % (way, kind)
            if way == "cgroup" and not cgroup_writable():
                summary.left_out("%s: %s is not writable here" % (name, PIDS))
                continue
            wrong = proven(way, as_user, scratch.root)
            if wrong:
                print("refusal sweep: %s: the way was not made: %s" % (way, wrong))
                return 2
            home = scratch.case(name, mode=0o777)
            why, status, said, out = run_case(way, kind, args, as_user, server.display, home)
            scratch.done(home, why)
            summary.add(name, why, "status %s%s" % (status, (" | " + said[0]) if said and not why else ""))
            if why:
                print("    " + "\n    ".join(out.splitlines()[-12:]))
    finally:
        server.stop()
        scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
