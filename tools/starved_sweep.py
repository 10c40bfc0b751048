#!/usr/bin/env python3
"""The player starved of its cores, the X server free: the player's cores are
shared with busy loops, the server has a core of its own, and the player is
started many times on every presentation path (frames through shared memory;
the GL window's swap without MIT-SHM; over TCP). A start passes when the run
ends with status 0 after its frames: a server that answers is never given up
("did not answer within 5 s") however slowly the player itself goes.

With --bare, the server is a bare one that resets when its last client goes
(no -noreset, as `xvfb-run`, CI or a kiosk start it), and its core is as busy
as the player's: a player that closes its last connection and opens another
meets the reset (its keymap compiled again, seconds on a loaded core). That
the server resets is checked before the starts count.

    tools/starved_sweep.py PLAYER DATA [--starts N] [--player-cores 2,3]
                           [--server-core 4] [--busy N] [--frames N]
                           [--bare [--server-busy N]]

Status 0 when every start passed.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402

PATHS = ["shm", "noshm", "tcp"]
# What the player says when its frames go through the GL window's swap, as
# they do without MIT-SHM and over TCP (and never on the shared-memory path).
SWAP = "frames are shown through the GL window's swap"


def start_server(path, core, folder, bare=False):
    """The server on its own core (a harness.Server). Raises
    harness.NotStarted, with the server's log."""
    return harness.Server(os.path.join(folder, "xvfb-%s.log" % path), path, noreset=not bare,
                          prefix=["taskset", "-c", core], timeout=20)


def resets(display):
    """Whether the server resets when its last client goes: a root-window
    property set by a client that then leaves is gone for the next."""
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xprop", "-root", "-f", "VEXEL_SWEEP_MARK", "8s", "-set", "VEXEL_SWEEP_MARK", "set"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    shown = subprocess.run(["xprop", "-root", "VEXEL_SWEEP_MARK"], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=120).stdout
    return "not found" in shown or "no such atom" in shown


def settle(server_busy):
    """A client's exit (the check's, a start's) reset the bare server too: the
    reset is let run on a free core, so that a start meets only the resets
    it sets off itself."""
    if not server_busy:
        return
    for b in server_busy:
        b.send_signal(signal.SIGSTOP)
    time.sleep(2)
    for b in server_busy:
        b.send_signal(signal.SIGCONT)
    time.sleep(0.5)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("player")
    parser.add_argument("data")
    parser.add_argument("--starts", type=int, default=10, help="starts on each path")
    parser.add_argument("--player-cores", default="2,3")
    parser.add_argument("--server-core", default="4")
    parser.add_argument("--busy", type=int, default=0, help="busy loops on the player's cores (default: two a core)")
    parser.add_argument("--frames", type=int, default=60)
    parser.add_argument("--bare", action="store_true", help="a server that resets when its last client goes, on a busy core")
    parser.add_argument("--server-busy", type=int, default=0,
                        help="with --bare, busy loops on the server's core (default: as many as on each of the player's)")
    args = parser.parse_args()
    for tool in ("Xvfb", "taskset") + (("xprop",) if args.bare else ()):
        if shutil.which(tool) is None:
            print("%s is not installed (tools/setup.sh installs it)" % tool)
            return 1
    scratch = harness.Scratch("starved-sweep-")
    summary = harness.Summary("starved sweep")
    busy_count = args.busy or 2 * len(args.player_cores.split(","))
    busy = [subprocess.Popen(["taskset", "-c", args.player_cores, sys.executable, "-c", "while True: pass"])
            for _ in range(busy_count)]
    server_busy = []
    if args.bare:
        server_busy = [subprocess.Popen(["taskset", "-c", args.server_core, sys.executable, "-c", "while True: pass"])
                       for _ in range(args.server_busy or max(1, busy_count // len(args.player_cores.split(","))))]
        busy += server_busy
    try:
        # The loops are on the player's cores before it starts: the set-up is
        # checked, not assumed.
        time.sleep(0.5)
        if any(b.poll() is not None for b in busy):
            print("the busy loops did not start")
            return 1
        for path in PATHS:
            folder = scratch.case(path)
            try:
                server = start_server(path, args.server_core, folder, args.bare)
            except harness.NotStarted as e:
                summary.add(path, str(e))
                continue
            with server:
                display = server.display
                if args.bare and not resets(display):
                    summary.add(path, "the bare server did not reset when its last client went")
                    continue
                settle(server_busy)
                failed_before = summary.failed
                for start in range(args.starts):
                    name = "%s/%d" % (path, start)
                    env = harness.player_env(os.path.join(folder, str(start)), display)
                    began = time.time()
                    try:
                        run = subprocess.run(["taskset", "-c", args.player_cores, args.player, "--data", args.data,
                                              "--size", "320x480", "--frames", str(args.frames)],
                                             env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
                        text, status = run.stdout, run.returncode
                    except subprocess.TimeoutExpired as e:
                        text, status = str(e.stdout or ""), None
                    if not server.running():
                        why = "the server ended (status %d)" % server.process.returncode
                    elif status is None:
                        why = "still running after 300 s"
                    elif "did not answer" in text:
                        why = "a live server given up: %s" % [l for l in text.splitlines() if "did not answer" in l][:1]
                    elif status != 0:
                        why = "status %d: %s" % (status, text[-400:])
                    # A start counts only as what it was meant to be: starved,
                    # on its path, through its frames.
                    elif any(b.poll() is not None for b in busy):
                        why = "a busy loop ended: the start was not starved"
                    elif (path == "shm") == (SWAP in text):
                        why = "not on the %s path: %s" % (path, [l for l in text.splitlines() if "Window:" in l][:2])
                    elif not re.search(r"^frames: %d," % args.frames, text, re.M):
                        why = "ended without its %d frames: %s" % (args.frames, text[-400:])
                    else:
                        why = None
                    summary.add(name, why, "%.0f s" % (time.time() - began))
                    settle(server_busy)
            scratch.done(folder, summary.failed > failed_before)
    finally:
        for b in busy:
            b.send_signal(signal.SIGCONT)
            b.kill()
            b.wait()
    scratch.finish(summary.failed)
    return summary.end()

if __name__ == "__main__":
    sys.exit(main())
