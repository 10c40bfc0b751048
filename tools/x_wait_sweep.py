#!/usr/bin/env python3
"""The player's waits on its X server: each moment it waits (connecting over
the local socket, connecting over TCP, the window being made, its frames) x
each way the server falls silent (stopped; hung: stopped with the listen
queues of its sockets full; killed; at a local connect also a bare listening
socket whose queue is full) x the player itself running or stopped alone
meanwhile x a SIGTERM during the wait or none. And the cases in which the
server comes back: stopped for 3 s alone, the player stopped for 8 s alone,
and the two stopped together for 6 s (a job stopped with Ctrl-Z) and
continued with the player first, or last.

A silent server must end the run within the time-out and a margin, counted
only while the player runs, with status 1 and one line naming the display;
a SIGTERM during the wait must end it within 3 s (status 0, or 1 with the
line when the loss was seen first). A server that comes back must leave the
game going: its frames run to the end, status 0, nothing said.

A case counts only once its set-up is seen: the moment reached (the
player's line for the window being made, its frames pictured), the server
stopped (its state read back), a queue full (a probe connect refused for it
before and after the case). Each case leaves no server, no socket or lock
of its display, no filler and no player behind.

    tools/x_wait_sweep.py PLAYER DATA [--case NAME]... [--sample] [--list]
                          [--jobs N] [--display N]

DATA is the game's data folder (build/default/Data). A case is
MOMENT:WAY:PLAYER:SIGNAL (e.g. "connect:hung:alone:term") for a silent
server, MOMENT:BACK for one that comes back (e.g. "frames:first"). Ends with
"x wait sweep: P passed, F failed"; a failing case's folder is kept. Status
0 when every case passed, 1 when one failed.
"""
import argparse
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402

TIMEOUT = 5.0
MOMENTS = ["connect", "tcp", "window", "frames"]
SILENT = {"connect": ["stopped", "hung", "bare", "killed"], "tcp": ["stopped", "hung", "killed"],
          "window": ["stopped", "killed"], "frames": ["stopped", "killed"]}
PLAYER = ["runs", "alone"]
SIGNALS = ["none", "term"]
BACK = ["server3", "player8", "first", "last"]
SAMPLE = ["connect:hung:runs:term", "frames:first"]
# How long the player is stopped alone, and the two together.
ALONE = 8.0
TOGETHER = 6.0
CRASH = re.compile(r"ERROR: [A-Za-z]+Sanitizer|runtime error:|Segmentation fault|Got a SIG|Native stacktrace|X Error|XIO:")


def cases():
    for m in MOMENTS:
        for w in SILENT[m]:
            # A server killed before the player starts refuses it at once:
            # there is no wait to stop the player in.
            for p in (["runs"] if (w == "killed" and m in ("connect", "tcp")) else PLAYER):
                for s in SIGNALS:
                    yield "%s:%s:%s:%s" % (m, w, p, s)
        for b in BACK:
            yield "%s:%s" % (m, b)


FILLER = r'''
import errno, os, resource, select, signal, socket, sys, time
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held = []
def fill_unix(address):
    n = 0
    while True:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect(address)
        except BlockingIOError:
            s.close()
            return n
        held.append(s)
        n += 1
def fill_tcp(port):
    n = 0
    while True:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        held.append(s)
        # A full queue drops the handshake: the connect never completes.
        p = select.poll()
        p.register(s, select.POLLOUT)
        if not p.poll(500):
            return n
        n += 1
said = []
for what in sys.argv[1:]:
    kind, _, where = what.partition("=")
    if kind == "tcp":
        said.append("%s %d" % (what, fill_tcp(int(where))))
    else:
        said.append("%s %d" % (what, fill_unix(("\0" + where) if kind == "abstract" else where)))
print("full " + "; ".join(said), flush=True)
sys.stdin.read()
'''


def queue_full(kind, where):
    """Whether a connect to the socket is refused for its full queue, now."""
    if kind == "tcp":
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect_ex(("127.0.0.1", int(where)))
            p = select.poll()
            p.register(s, select.POLLOUT)
            return not p.poll(500)
        finally:
            s.close()
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect(("\0" + where) if kind == "abstract" else where)
        return False
    except BlockingIOError:
        return True
    except OSError:
        return False
    finally:
        s.close()


def state(pid):
    """A process's state letter (T: stopped), or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def stop(pid):
    os.kill(pid, signal.SIGSTOP)
    for _ in range(200):
        if state(pid) in ("T", "t", None):
            return True
        time.sleep(0.005)
    return False


def waits_on_server(pid):
    """Whether the player's main thread is in a wait on its X server: the
    policy's polls come in slices of at most 50 ms."""
    try:
        with open("/proc/%d/task/%d/syscall" % (pid, pid)) as f:
            fields = f.read().split()
    except OSError:
        return False
    return len(fields) > 3 and fields[0] == "7" and 0 < int(fields[3], 16) <= 50


def catches_sigterm(pid):
    """Whether the player has its SIGTERM handler in place: it installs it
    before it looks for its display, so a signal sent once it has is one
    the run must take (a slow start, a sanitizer's, is no wait yet)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            caught = next((l.split()[1] for l in f if l.startswith("SigCgt:")), "0")
    except OSError:
        return False
    return int(caught, 16) & (1 << (signal.SIGTERM - 1)) != 0


def stop_while_waiting(pid, server):
    """The player stopped while it waits on its stopped server, seen so
    three times over: a job stopped with Ctrl-Z while its player waits."""
    seen = 0
    end = time.time() + 30
    while seen < 3 and time.time() < end:
        seen = seen + 1 if waits_on_server(pid) else 0
        time.sleep(0.01)
    if seen < 3:
        return False
    return stop(pid)


def box_processes(pid):
    out = subprocess.run(["pgrep", "-f", "^vexel-message-box --parent %d " % pid], stdout=subprocess.PIPE, text=True).stdout
    return [int(x) for x in out.split()]


class Case:
    def __init__(self, player, data, name, number, scratch):
        self.player, self.data, self.name, self.number = player, data, name, number
        parts = name.split(":")
        self.moment = parts[0]
        if len(parts) == 2:
            self.back, self.way, self.alone, self.signal = parts[1], None, False, False
        else:
            self.back, self.way, self.alone, self.signal = None, parts[1], parts[2] == "alone", parts[3] == "term"
        self.folder = scratch.case(name.replace(":", "-"))
        os.makedirs(os.path.join(self.folder, "shots"))
        self.xvfb = self.filler = self.bare = self.process = None
        self.bare_file = {}
        self.socket_path = "/tmp/.X11-unix/X%d" % number
        self.queues = []

    # ---- set-up ----------------------------------------------------------

    def start_server(self):
        if self.way == "bare":
            os.makedirs("/tmp/.X11-unix", exist_ok=True)
            self.bare = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.bare.bind(self.socket_path)
            # The file this socket made, and no later one by its name, is
            # the case's to remove.
            self.bare_file = harness.pin_socket_files([self.socket_path])
            self.bare.listen(0)
            return
        path = "tcp" if self.moment == "tcp" else ("noshm" if self.moment == "window" else "shm")
        self.xvfb = harness.Server(os.path.join(self.folder, "xvfb.log"), path, self.number, timeout=30)

    def fill(self):
        """The queues of the display's sockets filled, by a process of its
        own (a stopped Xvfb takes 4096 on each), until a probe is refused."""
        if self.moment == "tcp":
            self.queues = [("tcp", str(6000 + self.number))]
        elif self.way == "bare":
            self.queues = [("file", self.socket_path)]
        else:
            self.queues = [("abstract", self.socket_path), ("file", self.socket_path)]
        self.filler = subprocess.Popen([sys.executable, "-c", FILLER] + ["%s=%s" % q for q in self.queues],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        said = self.filler.stdout.readline()
        if not said.startswith("full "):
            return "the filler did not fill the queues: %r" % said
        for q in self.queues:
            if not queue_full(*q):
                return "the %s queue is not full after filling it (%s)" % (q[0], said.strip())
        return None

    def silence(self):
        """The server falls silent in the case's way; None, or why the set-up failed."""
        if self.way == "killed":
            self.xvfb.process.kill()
            self.xvfb.process.wait()
            return None
        if self.way in ("stopped", "hung") and not stop(self.xvfb.pid):
            return "the server did not stop"
        if self.way in ("hung", "bare"):
            return self.fill()
        return None

    def run_player(self, frames):
        display = ("127.0.0.1:%d" if self.moment == "tcp" else ":%d") % self.number
        env = harness.player_env(self.folder, display)
        self.out_path = os.path.join(self.folder, "player.out")
        out = open(self.out_path, "w")
        args = [self.player, "--data", self.data, "--size", "320x480", "--fixed-step", "0.1",
                "--screenshot-every", "5", os.path.join(self.folder, "shots")]
        if frames:
            args += ["--frames", str(frames)]
        self.process = subprocess.Popen(args, cwd=self.folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        self.started = time.time()
        out.close()

    def text(self):
        with open(self.out_path) as f:
            return f.read()

    def reach(self):
        """Waits until the player is at the case's moment; None, or why not."""
        end = time.time() + 120
        while time.time() < end:
            if self.process.poll() is not None:
                # A start that ends at once (its server killed) ends before
                # any moment: the case's verdict reads its end.
                if self.moment in ("connect", "tcp"):
                    return None
                break
            if self.moment in ("connect", "tcp") and catches_sigterm(self.process.pid):
                time.sleep(0.5)
                return None
            if self.moment == "window" and "the GL window's swap" in self.text():
                return None
            if self.moment == "frames" and os.path.exists(os.path.join(self.folder, "shots", "frame00020.png")):
                return None
            time.sleep(0.005)
        return "the moment was not reached: %s" % self.text()[-400:]

    # ---- the case ----------------------------------------------------------

    def run(self):
        self.start_server()
        frames = 60 if self.moment != "frames" else 90
        early = self.moment in ("connect", "tcp")
        if self.back:
            return self.run_back(frames, early)
        if early:
            why = self.silence()
            if why:
                return why
            self.run_player(None)
            why = self.reach()
            if why:
                return why
            went = self.started
        else:
            self.run_player(None)
            why = self.reach()
            if why:
                return why
        pid = self.process.pid
        stopped_at = continued = None
        if early:
            if self.alone:
                if not stop(pid):
                    return "the player did not stop"
                stopped_at = time.time()
        elif self.way == "killed":
            # The player stopped, then its server killed under it.
            if self.alone:
                if not stop(pid):
                    return "the player did not stop"
                stopped_at = time.time()
            why = self.silence()
            if why:
                return why
            went = time.time()
        else:
            why = self.silence()
            if why:
                return why
            went = time.time()
            # The player stopped while it waits on its silent server.
            if self.alone:
                if not stop_while_waiting(pid, self.xvfb.pid):
                    return "the player was not seen waiting on its server, or did not stop"
                stopped_at = time.time()
        if self.alone:
            time.sleep(ALONE)
            if self.process.poll() is not None or state(pid) not in ("T", "t"):
                return "the player did not stay stopped"
            os.kill(pid, signal.SIGCONT)
            continued = time.time()
        signalled = None
        if self.signal:
            time.sleep(1.5)
            if self.process.poll() is None:
                self.process.send_signal(signal.SIGTERM)
                signalled = time.time()
        try:
            status = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            return "still running 60 s after the server went%s" % (" and 60 s after a SIGTERM" if signalled else "")
        ended = time.time()
        for q in self.queues:
            if not queue_full(*q):
                return "the %s queue was not full to the end of the case" % q[0]
        text = self.text()
        if CRASH.search(text):
            return "a crash or an X library exit: %s" % text[-600:]
        said = [l for l in text.splitlines() if l.startswith("vexel-player: ")]
        if signalled is not None and ended - signalled > 3.0:
            return "the SIGTERM took %.1f s to end the run: %s" % (ended - signalled, text[-400:])
        if signalled is not None and status == 0:
            if len(said) > 1:
                return "more than one line: %s" % text[-600:]
            return None
        # A signal during the wait on a server that is silent (not gone) is
        # no loss: the run ends as asked.
        if signalled is not None and self.way != "killed":
            return "exit status %d after a SIGTERM during the wait, expected 0: %s" % (status, text[-600:])
        if status != 1:
            return "exit status %d, expected 1: %s" % (status, text[-600:])
        if len(said) != 1:
            return "not one line: %s" % text[-600:]
        line = said[0]
        display = ("127.0.0.1:%d" if self.moment == "tcp" else ":%d") % self.number
        if self.way == "killed":
            if display not in line and not early:
                return "the line does not name the display %s: %s" % (display, line)
        else:
            cause = "the X display %s did not answer within 5 s" % display
            if cause not in line:
                return "the line does not say \"%s\": %s" % (cause, line)
        if signalled is None and self.way != "killed":
            # The time-out, counted only while the player ran.
            ran_silent = (ended - went) - ((continued - max(stopped_at, went)) if self.alone else 0.0)
            if ran_silent < TIMEOUT - 1.0:
                return "ended %.1f s after the server went silent, %.1f s of it running (the time-out is %g s): %s" % (
                    ended - went, ran_silent, TIMEOUT, line)
            if ran_silent > TIMEOUT + 5.0:
                return "took %.1f s of running to end" % ran_silent
        return None

    def run_back(self, frames, early):
        """The server comes back: the game must go on to its last frame."""
        if early:
            if self.back in ("server3", "first", "last"):
                if not stop(self.xvfb.pid):
                    return "the server did not stop"
            self.run_player(frames)
            why = self.reach()
            if why:
                return why
        else:
            self.run_player(frames)
            why = self.reach()
            if why:
                return why
        pid, server = self.process.pid, self.xvfb.pid
        if self.back == "server3":
            if not early and not stop(server):
                return "the server did not stop"
            time.sleep(3.0)
            os.kill(server, signal.SIGCONT)
        elif self.back == "player8":
            if not stop(pid):
                return "the player did not stop"
            time.sleep(ALONE)
            os.kill(pid, signal.SIGCONT)
        else:
            # A job stopped as one, the server and its player, while the
            # player waits on the server.
            if not early and not stop(server):
                return "the server did not stop"
            if not stop_while_waiting(pid, server):
                return "the player was not seen waiting on its server, or did not stop"
            time.sleep(TOGETHER)
            if self.process.poll() is not None or state(pid) not in ("T", "t") or state(server) not in ("T", "t"):
                return "the two did not stay stopped"
            first, last = (pid, server) if self.back == "first" else (server, pid)
            os.kill(first, signal.SIGCONT)
            time.sleep(0.03)
            os.kill(last, signal.SIGCONT)
        try:
            status = self.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            return "still running 120 s after the server came back"
        text = self.text()
        if CRASH.search(text):
            return "a crash or an X library exit: %s" % text[-600:]
        said = [l for l in text.splitlines() if l.startswith("vexel-player: ")]
        if status != 0 or said or ("frames: %d," % frames) not in text:
            return "the game did not go on (status %d): %s" % (status, text[-600:])
        return None

    # ---- clean-up ------------------------------------------------------------

    def clean(self):
        """Everything the case started ended, its display's files gone; what
        was left behind, or None."""
        left = []
        if self.process is not None:
            for p in box_processes(self.process.pid):
                os.kill(p, signal.SIGKILL)
                left.append("a box's process")
            if self.process.poll() is None:
                os.kill(self.process.pid, signal.SIGCONT)
                self.process.kill()
                self.process.wait()
        if self.filler is not None:
            self.filler.stdin.close()
            try:
                self.filler.wait(10)
            except subprocess.TimeoutExpired:
                self.filler.kill()
                self.filler.wait()
        # A server killed (and a bare socket) leaves its socket file behind:
        # the server's is the Server's to clear, the bare socket's the case's.
        if self.xvfb is not None:
            self.xvfb.stop()
        if self.bare is not None:
            self.bare.close()
            harness.remove_socket_files(self.bare_file)
            self.bare_file = {}
        for leftover in (self.socket_path, "/tmp/.X%d-lock" % self.number):
            if os.path.exists(leftover):
                left.append(leftover)
        return ("left behind: " + ", ".join(left)) if left else None


def port_free(port):
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        probe.bind(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        probe.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("player")
    parser.add_argument("data")
    parser.add_argument("--case", action="append")
    parser.add_argument("--sample", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--display", type=int, default=260, help="the first display number to try")
    args = parser.parse_args()
    chosen = args.case or (SAMPLE if args.sample else list(cases()))
    if args.list:
        print("\n".join(chosen))
        return 0
    if shutil.which("Xvfb") is None:
        print("Xvfb is not installed (tools/setup.sh installs it)")
        return 1
    scratch = harness.Scratch("x-wait-sweep-")
    summary = harness.Summary("x wait sweep")
    lock = threading.Lock()
    taken = set()

    def free_number():
        for n in range(args.display, 59000):
            if n in taken or os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
                continue
            if not port_free(6000 + n):
                continue
            taken.add(n)
            return n
        raise RuntimeError("no free display number from %d on" % args.display)

    def one(name):
        with lock:
            number = free_number()
        began = time.time()
        case = None
        try:
            case = Case(os.path.abspath(args.player), os.path.abspath(args.data), name, number, scratch)
            why = case.run()
        except harness.NotStarted as e:
            why = str(e)
        except Exception as e:  # a fault of the tool's own is the case's failure, said
            why = "the sweep itself failed: %r" % e
        finally:
            left = case.clean() if case is not None else None
            with lock:
                taken.discard(number)
        why = "; ".join(w for w in (why, left) if w) or None
        if case is not None:
            scratch.done(case.folder, why)
        summary.add(name, why, "%.0f s" % (time.time() - began))

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(one, chosen))
    scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
