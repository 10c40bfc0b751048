#!/usr/bin/env python3
"""The player's display going away on every presentation path: each path
(frames put through shared memory; the GL window's swap on a local server
without MIT-SHM; the swap over TCP) x each way the server goes (stopped,
killed, silent: its connections kept open and nothing more said) x each
moment (in the start-up: once the player is connected and before its window
is made, while the window is made, once it is made and before its first
frames; in the menus, in a race, while a level loads, while a box shows) x
a SIGTERM a moment after or none. A moment counts only once the sweep saw it
reached: the player's connection, the line that says the GL window is being
made (on the shared-memory path: the window there, no frame yet), the
window's first frames.

Without the signal the run must end with status 1 and the one line
"vexel-player: the window is gone (...)" naming the cause; with it, status
0 through the shutdown (or status 1 with the line, when the loss was seen
before the signal came). Either way within the time-out and a margin, with
no crash report and no box's process left behind.

    tools/display_sweep.py PLAYER DATA [--case NAME]... [--sample] [--list]
                           [--jobs N] [--display N]

DATA is the game's data folder (build/default/Data). A case's name is
PATH:WAY:MOMENT:SIGNAL, e.g. "tcp:stopped:race:term"; --case replays one.
Status 0 when every case passed.
"""
import argparse
import os
import re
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
from sweep_harness import top_windows  # noqa: E402
import x_cut_relay  # noqa: E402

PATHS = ["shm", "noshm", "tcp"]
WAYS = ["stopped", "killed", "silent"]
STARTS = ["connected", "making", "made"]
MOMENTS = STARTS + ["menus", "race", "load", "box"]
SIGNALS = ["none", "term"]
SAMPLE = ["tcp:stopped:menus:none", "noshm:silent:menus:term", "noshm:killed:making:none"]
# The presses that lead to each moment (frame, x, y on the 320 x 480 window)
# and the frame (or the box) that says it was reached.
PRESSES = {
    "menus": [(40, 160, 218)],
    "load": [(40, 160, 218), (52, 232, 212), (62, 160, 398)],
    "race": [(40, 160, 218), (52, 232, 212), (62, 160, 398), (110, 160, 240), (150, 160, 240), (178, 160, 240)],
    "box": [(40, 160, 275), (52, 160, 244)],
    "connected": [], "making": [], "made": [],
}
REACHED = {"menus": 55, "load": 65, "race": 215, "box": None, "made": 5}
# What a start-up moment's end may say, besides the window gone: a display
# lost before the window was begun is one that does not answer, or refuses.
START_LINES = ("vexel-player: the window is gone (", "vexel-player: no display server answers", "vexel-player: cannot")
CAUSE = {"killed": "the connection to the X display", "stopped": "did not answer within 5 s",
         "silent": "did not answer within 5 s"}


class SilentProxy:
    """A display of its own (`number`, on TCP or on a local socket) in front
    of a real one, forwarding both ways until told to fall silent: then
    every connection stays open and nothing more is passed on. Raises
    OSError when the number's names are not all its own to bind."""

    def __init__(self, number, tcp, connect):
        self.connect = connect
        self.silent = threading.Event()
        self.sockets, self.listeners, self.accepting, self.files = [], [], [], {}
        try:
            if tcp:
                listen = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                self.listeners.append(listen)
                listen.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                listen.bind(("127.0.0.1", 6000 + number))
            else:
                # The client tries the abstract name before the file: both
                # are bound here, so the player reaches no other program on
                # this number, and the file is the one made here.
                path = "%s/X%d" % (harness.X_SOCKETS, number)
                for name in ("\0" + path, path):
                    listen = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    self.listeners.append(listen)
                    listen.bind(name)
                self.files = harness.pin_socket_files([path])
            for listen in self.listeners:
                listen.listen(16)
        except OSError:
            self.close()
            raise
        for listen in self.listeners:
            self.accepting.append(threading.Thread(target=self._accept, args=(listen,), daemon=True))
            self.accepting[-1].start()

    def _accept(self, listen):
        while True:
            try:
                client, _ = listen.accept()
            except OSError:
                return
            server = self.connect()
            self.sockets += [client, server]
            for a, b in ((client, server), (server, client)):
                threading.Thread(target=self._pump, args=(a, b), daemon=True).start()

    def _pump(self, source, target):
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                return
            if not data:
                return
            while self.silent.is_set():
                time.sleep(3600)
            try:
                target.sendall(data)
            except OSError:
                return

    def close(self):
        x_cut_relay.shut(self.sockets + self.listeners)
        for thread in self.accepting:
            thread.join(5)
        harness.remove_socket_files(self.files)


def port_free(port):
    """Whether a TCP port on the loopback can be bound (and so is no one's)."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        probe.bind(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        probe.close()


def cases():
    for p in PATHS:
        for w in WAYS:
            for m in MOMENTS:
                for s in SIGNALS:
                    yield "%s:%s:%s:%s" % (p, w, m, s)


def box_processes(pid):
    out = subprocess.run(["pgrep", "-f", "^vexel-message-box --parent %d " % pid], stdout=subprocess.PIPE,
                         text=True).stdout.split()
    return [int(x) for x in out]


def connected(pid):
    """Whether the player holds a socket (its connection to the display)."""
    try:
        return any(os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith("socket:") for fd in os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return False


def run_case(player, data, name, number, folder):
    path, way, moment, sig = name.split(":")
    os.makedirs(os.path.join(folder, "shots"))
    try:
        xvfb = harness.Server(os.path.join(folder, "xvfb.log"), path, number, timeout=30)
    except harness.NotStarted as e:
        return str(e)
    proxy = None
    player_process = None
    try:
        shown = number
        if way == "silent":
            # The player talks to the proxy's display, 20 numbers on.
            shown = number + 20
            if path == "tcp":
                connect = lambda: socket.create_connection(("127.0.0.1", 6000 + number))
            else:
                def connect(target="%s/X%d" % (harness.X_SOCKETS, number)):
                    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    s.connect(target)
                    return s
            try:
                proxy = SilentProxy(shown, path == "tcp", connect)
            except OSError as e:
                return "the proxy's display %d is not this case's own: %s" % (shown, e)
        display = ("localhost:%d" % shown) if path == "tcp" else (":%d" % shown)
        script = os.path.join(folder, "case.input")
        with open(script, "w") as f:
            f.write("1 tilt 0 0 -1\n")
            for frame, x, y in PRESSES[moment]:
                f.write("%d mouse-down %d %d 0\n%d mouse-up %d %d 0\n" % (frame, x, y, frame + 2, x, y))
        env = harness.player_env(folder, display)
        out = open(os.path.join(folder, "player.out"), "w")
        player_process = subprocess.Popen([player, "--data", data, "--size", "320x480", "--fixed-step", "0.1",
                                           "--input-script", script, "--screenshot-every", "5",
                                           os.path.join(folder, "shots"), "--log", os.path.join(folder, "player.log")],
                                          cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        pid = player_process.pid
        reached = False
        end = time.time() + 120
        shot = lambda n: os.path.exists(os.path.join(folder, "shots", "frame%05d.png" % n))
        while time.time() < end and player_process.poll() is None:
            if moment == "connected":
                reached = connected(pid) and not any(t.startswith("Vexel") for _, t in top_windows(env))
            elif moment == "making":
                if path == "shm":
                    reached = any(t.startswith("Vexel") for _, t in top_windows(env)) and not shot(5)
                else:
                    reached = "the GL window's swap" in open(os.path.join(folder, "player.out")).read()
            elif REACHED[moment] is None:
                reached = any(not title.startswith("Vexel") for _, title in top_windows(env))
            else:
                reached = shot(REACHED[moment])
            if reached:
                break
            time.sleep(0.005 if moment in STARTS else 0.1)
        if not reached:
            return "the moment was not reached: %s" % open(os.path.join(folder, "player.out")).read()[-400:]
        if way == "stopped":
            xvfb.process.send_signal(signal.SIGSTOP)
        elif way == "killed":
            xvfb.process.kill()
        else:
            proxy.silent.set()
        went = time.time()
        if sig == "term":
            time.sleep(1.5)
            if player_process.poll() is None:
                player_process.send_signal(signal.SIGTERM)
        try:
            status = player_process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            return "still running 60 s after the server went"
        took = time.time() - went
        text = open(os.path.join(folder, "player.out")).read()
        if re.search(r"ERROR: [A-Za-z]+Sanitizer|runtime error:|Segmentation fault|Got a SIG|Native stacktrace|X Error|XIO:",
                     text):
            return "a crash or an X library exit: %s" % text[-600:]
        lines = [l for l in text.splitlines() if l.startswith("vexel-player: the window is gone (")]
        said = [l for l in text.splitlines() if l.startswith("vexel-player: ")]
        if sig == "term" and status == 0:
            if took > 15:
                return "the signal took %.0f s to end the run" % took
        elif status != 1:
            return "exit status %d, expected %s: %s" % (status, "0 or 1" if sig == "term" else "1", text[-600:])
        elif moment in STARTS:
            if len(said) != 1 or not said[0].startswith(START_LINES):
                return "not one line saying the display went: %s" % text[-600:]
        elif len(lines) != 1 or CAUSE[way] not in lines[0]:
            return "not the one line naming \"%s\": %s" % (CAUSE[way], text[-600:])
        elif took > 25:
            return "took %.0f s to end" % took
        time.sleep(0.3)
        left = box_processes(pid)
        if left:
            for p in left:
                os.kill(p, signal.SIGKILL)
            return "a box's process was left behind"
        return None
    finally:
        if player_process is not None and player_process.poll() is None:
            for p in box_processes(player_process.pid):
                os.kill(p, signal.SIGKILL)
            player_process.kill()
            player_process.wait()
        xvfb.stop()
        if proxy:
            proxy.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("player")
    parser.add_argument("data")
    parser.add_argument("--case", action="append")
    parser.add_argument("--sample", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--display", type=int, default=140, help="the first display number to try (each case takes a free one, and the one 20 on)")
    args = parser.parse_args()
    chosen = args.case or (SAMPLE if args.sample else list(cases()))
    if args.list:
        print("\n".join(chosen))
        return 0
    for tool in ("Xvfb", "xwininfo"):
        if shutil.which(tool) is None:
            print("%s is not installed (tools/setup.sh installs it)" % tool)
            return 1
    scratch = harness.Scratch("display-sweep-")
    summary = harness.Summary("display sweep")
    lock = threading.Lock()
    taken = set()

    def free_number():
        """A display number free here, with the proxy's 20 on free too."""
        # Past numbers other programs hold or left behind; a TCP display's
        # port (6000 on) and its proxy's 20 on must stay below 65536.
        for n in range(args.display, 59000):
            if n in taken or any(os.path.exists(p % m) for m in (n, n + 20) for p in ("/tmp/.X11-unix/X%d", "/tmp/.X%d-lock")):
                continue
            if not port_free(6000 + n) or not port_free(6000 + n + 20):
                continue
            taken.add(n)
            return n
        raise RuntimeError("no free display number from %d on" % args.display)

    def one(name):
        with lock:
            number = free_number()
        folder = scratch.case(name.replace(":", "-"))
        why = None
        try:
            began = time.time()
            why = run_case(os.path.abspath(args.player), os.path.abspath(args.data), name, number, folder)
        except Exception as e:  # a fault of the tool's own is the case's failure, said
            why = "the sweep itself failed: %r" % e
        finally:
            # Every port the case took is given back before the next case
            # may take its number.
            if not why and name.startswith("tcp:") and not port_free(6000 + number + 20):
                why = "the proxy's port %d was still bound after the case" % (6000 + number + 20)
            with lock:
                taken.discard(number)
        scratch.done(folder, why)
        summary.add(name, why, "%.0f s" % (time.time() - began))

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(one, chosen))
    scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
