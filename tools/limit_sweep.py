#!/usr/bin/env python3
"""The player under the machine's limits, three tables:

  nproc    The limit on a user's processes and threads (RLIMIT_NPROC), from
           just above what the player says a start needs down to 1, each
           value run twice as an ordinary user of the sweep's own (the
           limit counts every process of the user, and root is not held to
           it): headless through a race (the game's data and its demo
           input), and in a window on an Xvfb of the sweep's own through the
           menu screens' scene, whose questions each start the message box's
           process. Just above the start's check the run passes the check
           and a later start (the box's process) finds the limit. A case
           passes with status 0 and no line of the player's, or with status
           1 and exactly one line of the player's, which names the limit
           (and nothing else: no log location, no stack, no crash).

  address  Address-space limits (RLIMIT_AS, ulimit -v) from 128 MiB to 1 GiB
           in steps, and the very need the player says, x one core, two and
           all the sweep may use x headless and in a window (the game's data
           and its demo input to the tutorial's level) x run to its end, or
           sent SIGTERM once it is launching. A run passes with status 0
           after its frames and no line, or status 1 and exactly one line
           naming the limit (RLIMIT_AS, ulimit -v) and what a start needs,
           within 120 s; one sent SIGTERM ends within 10 s of it (status 0,
           or 1 with that line when the refusal came first). Never a crash,
           a hang or another line. Each core set and kind also has its need
           measured: the highest address space a run to the race maps
           (VmPeak) under a limit that leaves room for anything, which must
           not pass what the player says a start needs.

  who      The process limit x who runs the player: an ordinary user, root,
           a user in a user namespace of its own (`unshare -r`), root in
           one, a user in a PID namespace with its own /proc, one whose
           other processes outside the namespace take most of the limit, and
           root in a PID namespace; and a default stack of 64 GiB (not the
           limit's doing) in a PID namespace and a user namespace. The one
           line names the limit exactly when the kernel holds the player to
           it (the limit reached by a user's tasks, the user's real one and
           without the capabilities of the initial namespace); else the
           run goes on (status 0) or the line says the system's words.

  machine  Every limit a start must fit in, each alone: open files (-n),
           a file's size (-f), the data segment (-d), the address space
           (-v) and a user's processes (-u, run as an ordinary user of the
           slot's own), from 1 (or a small value) to above the need the
           player says for it, in fine steps near the need x headless, a
           320x480 window and a 3840x2160 one (the large window for the
           memory's limits, near their need). Each run plays the demo through the
           title screen, the vehicle's choice and a level's load into the
           tutorial (the saves of the first start). A run passes with
           status 0 after its frames with its preferences stored, or with
           status 1 and exactly one line of the player's naming the limit
           that was set (or saying the system's own words for its refusal); never a signal, an abort, a crash report, a line
           naming another cause (a "damaged" file, a lost display). A limit
           so small that the system's program loader cannot load the player
           (status 127, its own words) is counted apart: no program runs.
           With -u, where the machine has a writable legacy pids hierarchy,
           a group of 4 tasks on an ordinary user in a PID namespace whose
           process limit is 1000: the system's words, not the limit.
           --sample runs a few cases of it (the suite's): each limit just
           below its need, and open files at the need.

    tools/limit_sweep.py BUILD [--table nproc|address|who|machine|all]
                         [--cores 2,3] [--above N] [--from MiB] [--to MiB]
                         [--step MiB] [--jobs N] [--case NAME]... [--limits nfdvu]
                         [--kinds headless,w320,w4k] [--sample]

BUILD is the build tree (build/default). --cores: the cores the nproc table
runs on (default: all the sweep may use). --above: values above the start's
need for the nproc table (default 2). --from/--to/--step: the address
table's limits (default 128, 1024, 64). --case: those cases alone, by the
names the sweep prints. Ends with "limit sweep: P passed, F failed"; a
failing case's folder is kept. Status 0 when every case passed, 1 when one
failed, 2 when the sweep could not set itself up. Runs as root (the tables
need root's runs and ordinary users').
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402

USER = 54321  # no account: a user that runs nothing else
WHO_USER = 54331  # and one a case of the who table, from this one up
CRASH = re.compile(r"Segmentation fault|Got a SIG|Native stacktrace|terminate called|Aborted|\(Filename: |ERROR: [A-Za-z]+Sanitizer"
                   r"|std::bad_alloc|cannot open shared object file")
NPROC = "(RLIMIT_NPROC, ulimit -u)"
ADDRESS = "(RLIMIT_AS, ulimit -v)"
NO_ROOM = "Resource temporarily unavailable"
# What a box refused for the limit said before: the refusal and, after it,
# the script's stack (the scene's own expected errors carry stacks too, so
# the stack alone says nothing).
NOT_SHOWN = "message box could not be shown"
# The address table's runs: to the tutorial's level (PLAY at frame 363), and
# for the need's measure to the race's end.
FRAMES = 420
MEASURE_FRAMES = {"headless": 1600, "window": 600}
RUN_BOUND = 120
TERM_BOUND = 10
GIB64 = 64 << 30


def player_lines(out):
    return [line for line in out.splitlines() if line.startswith("vexel-player: ")
            and not line.startswith("vexel-player: input script: ")]


def stated(pattern, out):
    """The number the player's line says for PATTERN, or None."""
    m = re.search(pattern, out)
    return int(m.group(1)) if m else None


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


def as_user(uid, cores=None):
    prefix = ["taskset", "-c", cores] if cores else []
    return prefix + ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"]


def user_is_free(uid):
    """'' when user UID runs nothing (the limit would count it), else why."""
    others = subprocess.run(["pgrep", "-U", str(uid)], capture_output=True, text=True).stdout.split()
    return "user %d already runs processes %s: they would count against the limit" % (uid, " ".join(others)) if others else ""


# -- the nproc table -------------------------------------------------------
#
# Every run's home is its case folder, its temporary folder too: what the
# managed runtime's crash handler writes goes with the case.

def nproc_table(args, server, scratch, summary):
    cores = args.cores
    user = as_user(USER, cores)
    wrong = user_is_free(USER)
    uid = subprocess.run(user + ["id", "-u"], capture_output=True, text=True).stdout.strip()
    if wrong or uid in ("0", ""):
        print("limit sweep: %s" % (wrong or "the runs would be root's (uid %r): root is not held to the limit" % uid))
        return False
    # What a start needs, as the player says it at the smallest limit.
    home = scratch.case("nproc-need", mode=0o777)
    done = subprocess.run(user + ["prlimit", "--nproc=1", args.player, "--data", args.game, "--headless", "--frames", "1"],
                          cwd=home, env=harness.player_env(home, HOME=home, TMPDIR=home, data="data"), capture_output=True, text=True,
                          timeout=RUN_BOUND)
    need = stated(r"needs (\d+) of them", done.stdout + done.stderr)
    scratch.done(home, None)
    if need is None:
        print("limit sweep: the player did not say what a start needs at a limit of 1: " + (done.stdout + done.stderr)[-600:])
        return False
    print("nproc: a start on cores %s needs %d tasks, the player says" % (cores, need), flush=True)
    for limit in range(need + args.above, 0, -1):
        for kind in ("headless", "window"):
            name = "nproc:%d:%s" % (limit, kind)
            if args.case and name not in args.case:
                continue
            home = scratch.case(name.replace(":", "-"), mode=0o777)
            env = harness.player_env(home, server.display if kind == "window" else None, HOME=home, TMPDIR=home, data="data")
            if kind == "headless":
                run = [args.player, "--data", args.game, "--headless", "--fixed-step", "0.05", "--frames", "600", "--input-script",
                       args.demo]
            else:
                run = [args.player, "--data", args.boxes, "--fixed-step", "0.016666667", "--frames", "480", "--size", "480x320"]
            closer = BoxCloser(uid) if kind == "window" else None
            try:
                done = subprocess.run(user + ["prlimit", "--nproc=%d" % limit] + run, cwd=home, env=env, capture_output=True,
                                      text=True, timeout=300)
                out, status = done.stdout + done.stderr, done.returncode
            except subprocess.TimeoutExpired as timed_out:
                out = (timed_out.stdout or b"").decode(errors="replace") + (timed_out.stderr or b"").decode(errors="replace")
                status = None
            closed = closer.end() if closer else 0
            said = player_lines(out)
            named = "%s is %d," % (NPROC, limit)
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
                print("    " + "\n    ".join(l[:300] for l in out.splitlines()[-12:]), flush=True)
            # The run's own words are printed: its home goes either way.
            scratch.done(home, None)
    return True


# -- the address table -----------------------------------------------------

class CoreSlots:
    """The cores the sweep may use, shared out so that no two runs at once
    share a core (a start slowed by a neighbour on its one core is not a
    start that takes too long): a run on one core or two takes a slot of
    two cores, a run on all of them waits for every slot. Each slot has an
    Xvfb of its own on its second core: a window alone on its display keeps
    the focus (a game without it pauses, and never reaches its frames)."""

    def __init__(self, jobs, scratch):
        self.usable = sorted(os.sched_getaffinity(0))
        width = 2 if len(self.usable) >= 2 else 1
        self.count = max(1, min(jobs, len(self.usable) // width))
        slots = [self.usable[i * width:(i + 1) * width] for i in range(self.count)]
        self.servers = {}
        try:
            for i, slot in enumerate(slots):
                self.servers[i] = harness.Server(os.path.join(scratch.root, "xvfb-%d.log" % i), "shm",
                                                 prefix=["taskset", "-c", str(slot[-1])], timeout=20)
        except harness.NotStarted:
            self.stop()
            raise
        self.free = list(enumerate(slots))
        self.lock = threading.Condition()

    def stop(self):
        for server in self.servers.values():
            server.stop()

    def sets(self):
        """one core, two, and all, each once (two when there are two, all
        when there are more)."""
        return ["one"] + (["two"] if len(self.usable) >= 2 else []) + (["all"] if len(self.usable) > 2 else [])

    def take(self, set_name):
        """The slots taken, the cores for taskset and the display."""
        with self.lock:
            if set_name == "all":
                self.lock.wait_for(lambda: len(self.free) == self.count)
                taken, self.free = self.free, []
                return taken, ",".join(str(c) for c in self.usable), self.servers[0].display
            self.lock.wait_for(lambda: len(self.free) > 0)
            index, slot = self.free.pop()
            return [(index, slot)], ",".join(str(c) for c in slot[:1 if set_name == "one" else 2]), self.servers[index].display

    def give(self, taken):
        with self.lock:
            self.free.extend(taken)
            self.lock.notify_all()


# Every player the sweep has running: a sweep ended by a signal ends them,
# and its folders go as at any end.
LIVE = set()
LIVE_LOCK = threading.Lock()


def started(command, **kwargs):
    process = subprocess.Popen(command, **kwargs)
    with LIVE_LOCK:
        LIVE.add(process)
    return process


def ended(process):
    with LIVE_LOCK:
        LIVE.discard(process)


STOP = threading.Event()


def end_all():
    STOP.set()
    with LIVE_LOCK:
        for process in LIVE:
            if process.poll() is None:
                process.kill()


def address_command(args, limit, cores, kind, frames, log):
    run = ["taskset", "-c", cores, "prlimit", "--as=%d" % limit, args.player, "--data", args.game, "--fixed-step", "0.05",
           "--frames", str(frames), "--input-script", args.demo, "--log", log]
    return run + (["--headless"] if kind == "headless" else ["--size", "320x480"])


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read().replace("\0", "")
    except OSError:
        return ""


def address_run(args, display, home, limit, cores, kind, how, delay):
    """One run: why it failed (or None), and a detail (its output when it
    failed)."""
    env = harness.player_env(home, display if kind == "window" else None, HOME=home, TMPDIR=home, data="data")
    log, out_path = os.path.join(home, "player.log"), os.path.join(home, "player.out")
    with open(out_path, "w") as out:
        process = started(address_command(args, limit, cores, kind, FRAMES, log), cwd=home, env=env, stdout=out,
                          stderr=subprocess.STDOUT)
    began = time.monotonic()
    signalled = None
    try:
        if how == "term":
            # Once it is launching (or has ended: refused before that).
            while process.poll() is None and "applicationDidFinishLaunching" not in read(log):
                if time.monotonic() - began > RUN_BOUND:
                    break
                time.sleep(0.02)
            time.sleep(delay)
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                signalled = time.monotonic()
        bound = (signalled + TERM_BOUND) if signalled else (began + RUN_BOUND)
        status = None
        while time.monotonic() < bound:
            status = process.poll()
            if status is not None:
                break
            time.sleep(0.05)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        ended(process)
    took = time.monotonic() - (signalled or began)
    out = read(out_path)
    said = player_lines(out)
    refused = len(said) == 1 and ADDRESS in said[0] and re.search(r"needs \d+ MiB", said[0]) is not None
    if status is None:
        return ("SIGTERM not answered within %d s" % TERM_BOUND if signalled else "still running after %d s" % RUN_BOUND), out
    if CRASH.search(out):
        return "a crash, an abort or a log location (status %d)" % status, out
    if status == 1 and refused:
        return None, "status 1 in %.1f s | %s" % (took, said[0])
    if status == 0 and signalled and not [l for l in said if "stopped by a signal" not in l]:
        return None, "status 0 %.1f s after SIGTERM%s" % (took, (" | " + said[0]) if said else "")
    if status == 0 and not signalled and not said and ("frames: %d," % FRAMES) in out:
        return None, "status 0 after its frames in %.1f s" % took
    return "status %d%s without the one line naming the limit and the need" % (
        status, " after SIGTERM" if signalled else ""), out


def measured_peak(args, display, home, cores, kind):
    """The highest VmPeak in MiB of a run to the race under a limit that
    leaves room for anything (the player keeps to one allocator arena under
    any limit), and why it failed, if it did."""
    env = harness.player_env(home, display if kind == "window" else None, HOME=home, TMPDIR=home, data="data")
    log, out_path = os.path.join(home, "player.log"), os.path.join(home, "player.out")
    with open(out_path, "w") as out:
        process = started(address_command(args, GIB64, cores, kind, MEASURE_FRAMES[kind], log), cwd=home, env=env, stdout=out,
                          stderr=subprocess.STDOUT)
    peak, began = 0, time.monotonic()
    try:
        while process.poll() is None and time.monotonic() - began < 300:
            # taskset and prlimit become the player: its pid is the process's.
            try:
                with open("/proc/%d/status" % process.pid) as f:
                    for line in f:
                        if line.startswith("VmPeak:"):
                            peak = max(peak, int(line.split()[1]))
            except (OSError, ValueError):
                pass
            time.sleep(0.02)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
            ended(process)
            return peak >> 10, "the measuring run was still going after 300 s"
        ended(process)
    if process.returncode != 0:
        return peak >> 10, "the measuring run ended with status %d: %s" % (process.returncode, read(out_path)[-400:])
    return peak >> 10, None


def address_table(args, scratch, summary):
    try:
        slots = CoreSlots(args.jobs, scratch)
    except harness.NotStarted as e:
        print("limit sweep: %s" % e)
        return False
    limits = list(range(args.low, args.high + 1, args.step))
    kinds = [(set_name, kind) for set_name in slots.sets() for kind in ("headless", "window")]

    def need_row(set_name, kind):
        """The need the player says (at the table's smallest limit) and the
        peak measured."""
        name = "address:need:%s:%s" % (set_name, kind)
        if STOP.is_set():
            return None
        home = scratch.case(name.replace(":", "-"))
        taken, cores, display = slots.take(set_name)
        try:
            why, out = address_run(args, display, home, args.low << 20, cores, kind, "end", 0)
            need = stated(r"needs (\d+) MiB", out)
            if need is None:
                summary.add(name, "the player did not say what a start needs at %d MiB: %s" % (args.low, (why or out)[-300:]))
                scratch.done(home, "kept")
                return None
            peak, failed = measured_peak(args, display, home, cores, kind)
        finally:
            slots.give(taken)
        why = failed or ("a run to the race mapped %d MiB, more than the %d MiB the player says a start needs" % (peak, need)
                         if peak > need else None)
        summary.add(name, why, "the player says %d MiB; a run to the race maps %d MiB at most" % (need, peak))
        scratch.done(home, why)
        return need

    def one(limit_name, limit_bytes, set_name, kind, how, index):
        name = "address:%s:%s:%s:%s" % (limit_name, set_name, kind, how)
        if (args.case and name not in args.case) or STOP.is_set():
            return
        home = scratch.case(name.replace(":", "-"))
        taken, cores, display = slots.take(set_name)
        try:
            # The signal comes at different moments of the start, case by case.
            why, detail = address_run(args, display, home, limit_bytes, cores, kind, how, (index % 4) * 0.5)
        finally:
            slots.give(taken)
        if STOP.is_set():
            return
        summary.add(name, why, None if why else detail)
        if why:
            print("    " + "\n    ".join(l[:300] for l in detail.splitlines()[-12:]), flush=True)
        scratch.done(home, why)

    try:
        with ThreadPoolExecutor(max_workers=slots.count) as pool:
            needs = {}
            if not args.case or any(c.startswith("address:need") for c in args.case):
                futures = {key: pool.submit(need_row, *key) for key in kinds}
                needs = {key: f.result() for key, f in futures.items()}
            jobs = []
            for set_name, kind in kinds:
                need = needs.get((set_name, kind))
                for how in ("end", "term"):
                    # The very need the player says: a limit of it is enough.
                    if need is not None:
                        jobs.append(pool.submit(one, "need%d" % need, need << 20, set_name, kind, how, 0))
                    for index, limit in enumerate(limits):
                        jobs.append(pool.submit(one, str(limit), limit << 20, set_name, kind, how, index))
            for job in jobs:
                job.result()
    finally:
        slots.stop()
    return True


# -- the who table -----------------------------------------------------------

def who_ways(uid):
    """name: (the command before prlimit, prlimit's options, the user's
    processes outside the namespace that take most of the limit or not,
    what the run must do: "named", "runs" or "words"; and the way proven:
    the user id the player has in its namespace, whether it is in a user
    namespace of its own, and in a PID namespace of its own)."""
    user = as_user(uid)
    pid_ns = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    user_ns = ["unshare", "-r"]
    both = ["unshare", "-r", "--pid", "--fork", "--mount-proc", "--kill-child"]
    stack = ["--nproc=100", "--stack=%d" % GIB64]
    return {
        "user": (user, ["--nproc=3"], False, "named", (uid, False, False)),
        "root": ([], ["--nproc=3"], False, "runs", (0, False, False)),
        "user-in-user-namespace": (user + user_ns, ["--nproc=3"], False, "named", (0, True, False)),
        "root-in-user-namespace": (user_ns, ["--nproc=3"], False, "runs", (0, True, False)),
        "user-in-pid-namespace": (pid_ns + user, ["--nproc=3"], False, "named", (uid, False, True)),
        "user-in-pid-namespace-others-outside": (pid_ns + user, ["--nproc=%d" % (OTHERS + 3)], True, "named", (uid, False, True)),
        "user-in-user-and-pid-namespace": (user + both, ["--nproc=3"], False, "named", (0, True, True)),
        "root-in-pid-namespace": (pid_ns, ["--nproc=3"], False, "runs", (0, False, True)),
        "stack-in-pid-namespace": (pid_ns + user, stack, False, "words", (uid, False, True)),
        "stack-in-user-namespace": (user + user_ns, stack, False, "words", (0, True, False)),
    }


# The user's processes outside its PID namespace, in the case that has them.
OTHERS = 6


def who_table(args, scratch, summary):
    own = (os.readlink("/proc/self/ns/user"), os.readlink("/proc/self/ns/pid"))
    for index, way in enumerate(who_ways(0)):
        name = "who:%s" % way
        if args.case and name not in args.case:
            continue
        uid = WHO_USER + index
        wrong = user_is_free(uid)
        if wrong:
            summary.add(name, wrong)
            continue
        prefix, limits, others, expected, (inside, user_ns, pid_ns) = who_ways(uid)[way]
        # The way proven made: who the player would run as, where.
        probe = subprocess.run(prefix + ["prlimit"] + limits + ["sh", "-c", "id -u; readlink /proc/self/ns/user /proc/self/ns/pid"],
                               capture_output=True, text=True, timeout=60).stdout.split("\n")
        if len(probe) < 3 or probe[0] != str(inside) or (probe[1] != own[0]) != user_ns or (probe[2] != own[1]) != pid_ns:
            summary.add(name, "the way was not made: %r" % probe)
            continue
        home = scratch.case(name.replace(":", "-"), mode=0o777)
        sleepers = []
        if others:
            # The user's own processes outside the namespace, unseen from it.
            sleepers = [subprocess.Popen(as_user(uid) + ["sleep", "600"]) for _ in range(OTHERS)]
        try:
            done = subprocess.run(prefix + ["prlimit"] + limits + [args.player, "--data", args.game, "--headless", "--frames", "30"],
                                  cwd=home, env=harness.player_env(home, HOME=home, TMPDIR=home, data="data"), capture_output=True, text=True,
                                  timeout=RUN_BOUND)
            out, status = done.stdout + done.stderr, done.returncode
        except subprocess.TimeoutExpired:
            out, status = "", None
        finally:
            for sleeper in sleepers:
                sleeper.kill()
                sleeper.wait()
        said = player_lines(out)
        limit = stated(r"--nproc=(\d+)", " ".join(limits))
        why = None
        if status is None:
            why = "still running after %d s" % RUN_BOUND
        elif CRASH.search(out):
            why = "a crash, an abort or a log location"
        elif expected == "runs" and (status != 0 or said):
            why = "status %d with %d lines of the player's: the kernel does not hold it to the limit" % (status, len(said))
        elif expected == "named" and (status != 1 or len(said) != 1 or ("%s is %d," % (NPROC, limit)) not in said[0]):
            why = "status %d without the one line naming the limit" % status
        elif expected == "words" and (status != 1 or len(said) != 1 or NO_ROOM not in said[0] or NPROC in said[0]):
            why = "status %d without the one line in the system's words (and not the limit)" % status
        summary.add(name, why, "status %s%s" % (status, (" | " + said[0]) if said and not why else ""))
        if why:
            print("    " + "\n    ".join(l[:300] for l in out.splitlines()[-12:]), flush=True)
        scratch.done(home, why)
    return True


# -- the machine table -------------------------------------------------------

# flag: (prlimit's option, the words that name the limit, a value the start
# surely cannot meet (the need is read from its line), and the need assumed
# when the player says none).
MACHINE = {
    "n": ("--nofile", "(RLIMIT_NOFILE, ulimit -n)", 6, 40),
    "f": ("--fsize", "(RLIMIT_FSIZE, ulimit -f)", 1, 8 << 20),
    "d": ("--data", "(RLIMIT_DATA, ulimit -d)", 16 << 20, 256 << 20),
    "v": ("--as", "(RLIMIT_AS, ulimit -v)", 128 << 20, 600 << 20),
    "u": ("--nproc", NPROC, 1, 30),
}
# The system's own words for each limit's refusal: a line that says them
# where the refusal happened says the true cause too.
SYSTEM_WORDS = {"n": "Too many open files", "f": "File too large", "d": "Cannot allocate memory", "v": "Cannot allocate memory",
                "u": NO_ROOM}
MACHINE_KINDS = {"headless": None, "w320": "320x480", "w4k": "3840x2160"}
MACHINE_FRAMES = 420
MACHINE_BOUND = 240
LOADER = re.compile(r"error while loading shared libraries|failed to map segment|cannot map zero-fill|cannot allocate memory in static TLS")
# Causes that are not a limit's: said for one, they are false.
FALSE_CAUSE = re.compile(r"damaged|not a data file|EGL display|device initialization failed|Couldn't load default font")


def machine_values(flag, need, kind):
    """The limits a row tries: small ones up to the need, fine steps near it,
    and above it."""
    mib = 1 << 20
    if flag == "n":
        near = list(range(max(1, need - 3), need + 4))
        low = list(range(1, 13))
        values = near + low + [2 * need]
    elif flag == "u":
        near = list(range(max(1, need - 2), need + 3))
        values = near + [1, 2, 3, 5, 8]
    elif flag == "f":
        near = [need - 4096, need - 1, need, need + mib]
        values = near + [1, 512, 700, 810, 4096, 65536, mib]
    else:
        base = need // mib * mib
        near = [base - 8 * mib, base - mib, need, base + mib, base + 16 * mib]
        small = [16, 64, 128, 192, 256] if flag == "d" else [128, 256, 384, 511, 530, 536]
        values = near + [v * mib for v in small]
    chosen = near if kind == "w4k" else values
    return sorted(set(v for v in chosen if v > 0))


def shown(flag, value):
    if flag in ("n", "u"):
        return str(value)
    return "%dMiB" % (value >> 20) if value % (1 << 20) == 0 and value else "%dB" % value


class Slots:
    """Job slots, each with its own X server of a screen the large window
    fits, and its own ordinary user (the process limit counts every task of
    a user: two slots' runs never share one)."""

    def __init__(self, jobs, scratch, windows):
        self.count = max(1, jobs)
        self.servers = {}
        if windows:
            try:
                for i in range(self.count):
                    self.servers[i] = harness.Server(os.path.join(scratch.root, "xvfb-machine-%d.log" % i), "shm",
                                                     screens=("3840x2160x24",), timeout=30)
            except harness.NotStarted:
                self.stop()
                raise
        self.free = list(range(self.count))
        self.lock = threading.Condition()

    def take(self):
        with self.lock:
            self.lock.wait_for(lambda: self.free)
            return self.free.pop()

    def give(self, slot):
        with self.lock:
            self.free.append(slot)
            self.lock.notify_all()

    def stop(self):
        for server in self.servers.values():
            server.stop()


def machine_run(args, slot, slots, home, flag, value, kind, frames):
    """One run: status (None: still running at the bound), its output."""
    option = MACHINE[flag][0]
    size = MACHINE_KINDS[kind]
    display = slots.servers[slot].display if size else None
    env = harness.player_env(home, display, HOME=home, TMPDIR=home, data="data")
    run = as_user(args.user_base + slot) + ["prlimit", "%s=%d" % (option, value), args.player, "--data", args.game, "--fixed-step",
                                          "0.05", "--frames", str(frames), "--input-script", args.demo]
    run += ["--size", size] if size else ["--headless"]
    # Through a pipe: a file would be held to the file-size limit itself.
    process = started(run, cwd=home, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        out, _ = process.communicate(timeout=MACHINE_BOUND)
        status = process.returncode
    except subprocess.TimeoutExpired:
        process.kill()
        out, _ = process.communicate()
        status = None
    finally:
        ended(process)
    out = out.decode(errors="replace").replace("\0", "")
    with open(os.path.join(home, "player.out"), "w") as kept:
        kept.write(out)
    return status, out


def prefs_stored(home):
    for root, _, files in os.walk(os.path.join(home, "data")):
        if "prefs" in files:
            try:
                return bool(harness.read_prefs(os.path.join(root, "prefs")))
            except Exception:  # noqa: BLE001 — unreadable is not stored
                return False
    return False


def machine_verdict(flag, status, out, home, frames):
    """(why it failed or None, the kind of pass, a detail)."""
    said = player_lines(out)
    words = MACHINE[flag][1]
    if status is None:
        return "still running after %d s" % MACHINE_BOUND, None, ""
    if status < 0:
        return "killed by signal %d" % -status, None, ""
    if status == 127 and LOADER.search(out) and not said:
        return None, "loader", out.strip().splitlines()[-1][:200] if out.strip() else ""
    if CRASH.search(out):
        return "a crash, an abort or a log location (status %d)" % status, None, ""
    if FALSE_CAUSE.search(out):
        return "a cause that did not happen (status %d): %s" % (status, FALSE_CAUSE.search(out).group(0)), None, ""
    if status == 0 and not said and ("frames: %d," % frames) in out:
        if not prefs_stored(home):
            return "status 0 without its preferences stored", None, ""
        return None, "ran", ""
    if status == 1 and len(said) == 1 and words in said[0] and "needs" in said[0]:
        return None, "refused", said[0]
    if status == 1 and len(said) == 1 and SYSTEM_WORDS[flag] in said[0]:
        return None, "said", said[0]
    return "status %d without the one line naming the limit %s: %s" % (status, words, " | ".join(said)[:300]), None, ""


def group_case(args, scratch, summary):
    """A control group's task limit (a legacy pids group of 4 tasks, where
    the machine mounts one writable) on an ordinary user in a PID namespace
    whose process limit is far above its tasks: the system's words, never
    the process limit."""
    name = "machine:group-v1-pids:headless"
    base = "/sys/fs/cgroup/pids"
    if args.case and name not in args.case:
        return
    if not os.access(base, os.W_OK) or not os.path.exists(os.path.join(base, "cgroup.procs")):
        print("machine: no writable legacy pids hierarchy at %s: the group's case is left out" % base, flush=True)
        return
    group = os.path.join(base, "limit_sweep_%d" % os.getpid())
    home = scratch.case(name.replace(":", "-"), mode=0o777)
    os.mkdir(group)
    try:
        with open(os.path.join(group, "pids.max"), "w") as f:
            f.write("4")
        env = harness.player_env(home, None, HOME=home, TMPDIR=home, data="data")
        inner = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"] + as_user(args.user_base + args.jobs) + [
            "prlimit", "--nproc=1000", args.player, "--data", args.game, "--headless", "--frames", "30"]
        run = ["sh", "-c", 'echo $$ > "$0/cgroup.procs" && exec "$@"', group] + inner
        try:
            done = subprocess.run(run, cwd=home, env=env, capture_output=True, text=True, timeout=MACHINE_BOUND)
            out, status = done.stdout + done.stderr, done.returncode
        except subprocess.TimeoutExpired:
            out, status = "", None
    finally:
        try:
            os.rmdir(group)
        except OSError:
            pass
    said = player_lines(out)
    why = None
    if status != 1 or len(said) != 1 or NO_ROOM not in said[0] or NPROC in said[0]:
        why = "status %s without the one line in the system's words (and not the process limit): %s" % (status, " | ".join(said)[:300])
    summary.add(name, why, None if why else said[0])
    scratch.done(home, why)


def machine_table(args, scratch, summary):
    flags = [f for f in args.limits if f in MACHINE]
    kinds = [k for k in args.kinds.split(",") if k in MACHINE_KINDS]
    for uid in range(args.user_base, args.user_base + args.jobs + 1):
        wrong = user_is_free(uid)
        if wrong:
            print("limit sweep: %s" % wrong)
            return False
    try:
        slots = Slots(args.jobs, scratch, any(MACHINE_KINDS[k] for k in kinds))
    except harness.NotStarted as e:
        print("limit sweep: %s" % e)
        return False
    counts = {"ran": 0, "refused": 0, "said": 0, "loader": 0}
    counts_lock = threading.Lock()

    def need_of(flag, kind):
        slot = slots.take()
        home = scratch.case("machine-need-%s-%s" % (flag, kind), mode=0o777)
        try:
            _, out = machine_run(args, slot, slots, home, flag, MACHINE[flag][2], kind, 1)
        finally:
            slots.give(slot)
        scratch.done(home, None)
        m = re.search(r"needs (\d+)( MiB)?", out)
        if m is None:
            print("machine: %s %s: the player says no need; %d assumed" % (flag, kind, MACHINE[flag][3]), flush=True)
            return MACHINE[flag][3]
        need = int(m.group(1)) << (20 if m.group(2) else 0)
        print("machine: -%s %s: the player says a start needs %s" % (flag, kind, shown(flag, need)), flush=True)
        return need

    def one(name, flag, value, kind):
        if STOP.is_set():
            return
        slot = slots.take()
        home = scratch.case(name.replace(":", "-"), mode=0o777)
        try:
            status, out = machine_run(args, slot, slots, home, flag, value, kind, MACHINE_FRAMES)
        finally:
            slots.give(slot)
        why, how, detail = machine_verdict(flag, status, out, home, MACHINE_FRAMES)
        if how:
            with counts_lock:
                counts[how] += 1
        summary.add(name, why, None if why else "%s%s" % (how, (" | " + detail) if detail else ""))
        if why:
            print("    " + "\n    ".join(l[:300] for l in out.splitlines()[-12:]), flush=True)
        scratch.done(home, why)

    # The large window is slow to draw in software: its rows are the
    # memory's, whose need it changes.
    rows = [(f, k) for f in flags for k in kinds if k != "w4k" or f in ("v", "d")]
    try:
        with ThreadPoolExecutor(max_workers=slots.count) as pool:
            needs = dict(zip(rows, pool.map(lambda row: need_of(*row), rows)))
            jobs = []
            for flag, kind in rows:
                values = machine_values(flag, needs[(flag, kind)], kind)
                if args.sample:
                    # The value just below the need, and for open files the
                    # need itself (a run through the level's load).
                    need = needs[(flag, kind)]
                    values = [v for v in values if v < need][-1:] + ([need] if flag == "n" else [])
                for value in values:
                    name = "machine:-%s:%s:%s" % (flag, shown(flag, value), kind)
                    if args.case and name not in args.case:
                        continue
                    jobs.append(pool.submit(one, name, flag, value, kind))
            for job in jobs:
                job.result()
        if "u" in flags and not args.sample and not STOP.is_set():
            group_case(args, scratch, summary)
    finally:
        slots.stop()
    print("machine: %(ran)d ran through with their saves, %(refused)d refused with the one line naming the limit, "
          "%(said)d ended with one line in the system's words for it, %(loader)d below what the system's loader needs" % counts,
          flush=True)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--table", choices=("nproc", "address", "who", "machine", "all"), default="all")
    parser.add_argument("--cores", default=",".join(str(c) for c in sorted(os.sched_getaffinity(0))))
    parser.add_argument("--above", type=int, default=2)
    parser.add_argument("--from", dest="low", type=int, default=128)
    parser.add_argument("--to", dest="high", type=int, default=1024)
    parser.add_argument("--step", type=int, default=64)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--case", action="append", help="NAME, as the sweep prints it (again for more)")
    parser.add_argument("--limits", default="nfdvu", help="the machine table's limits, by their ulimit flags")
    parser.add_argument("--kinds", default="headless,w320,w4k", help="the machine table's runs: headless, w320, w4k")
    parser.add_argument("--user-base", type=int, default=54400, help="the machine table's first slot user (one a slot)")
    parser.add_argument("--sample", action="store_true", help="the machine table's sample: one value below each need, and the need")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.player = os.path.join(args.build, "vexel-player")
    args.game = os.path.join(args.build, "Data")
    args.demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "Game", "demo.input")
    args.boxes = os.path.join(args.build, "tests", "Game", "scenes", "GameMenuScreens", "Data")
    for path in (args.player, args.game, args.demo) + ((args.boxes,) if args.table in ("nproc", "all") else ()):
        if not os.path.exists(path):
            print("limit sweep: %s is missing (build the tree first)" % path)
            return 2
    for tool in ("Xvfb", "taskset", "setpriv", "prlimit", "unshare"):
        if shutil.which(tool) is None:
            print("limit sweep: %s is not installed (tools/setup.sh installs it)" % tool)
            return 2
    if os.geteuid() != 0:
        print("limit sweep: runs as root (its tables need root's runs and ordinary users')")
        # The suite's sample is skipped where it cannot run.
        return 77 if args.sample else 2
    if "libasan" in subprocess.run(["ldd", args.player], capture_output=True, text=True).stdout:
        print("limit sweep: the address sanitizer's player cannot run under an address-space limit: sweep the default build")
        return 2
    tables = ("nproc", "address", "who", "machine") if args.table == "all" else (args.table,)
    if args.case:
        tables = tuple(t for t in tables if any(c.startswith(t + ":") for c in args.case))
    # Some runs are other users': the folders are open to them.
    scratch = harness.Scratch("limit_sweep.", mode=0o777)
    summary = harness.Summary("limit sweep")
    server = None
    if "nproc" in tables:
        try:
            server = harness.Server(os.path.join(scratch.root, "xvfb-shm.log"), "shm",
                                    prefix=["taskset", "-c", str(min(os.sched_getaffinity(0)))], timeout=20)
        except harness.NotStarted as e:
            print("limit sweep: %s" % e)
            scratch.finish(1)
            return 2
    # A sweep stopped by a signal still ends its runs and takes its server
    # down (finally).
    def stop(*_):
        end_all()
        sys.exit(3)
    signal.signal(signal.SIGTERM, stop)
    set_up = True
    try:
        for table in tables:
            if table == "nproc":
                set_up = nproc_table(args, server, scratch, summary) and set_up
            elif table == "address":
                set_up = address_table(args, scratch, summary) and set_up
            elif table == "machine":
                set_up = machine_table(args, scratch, summary) and set_up
            else:
                set_up = who_table(args, scratch, summary) and set_up
    finally:
        if server is not None:
            server.stop()
        scratch.finish(summary.failed)
    status = summary.end()
    return status if set_up else 2


if __name__ == "__main__":
    sys.exit(main())
