#!/usr/bin/env python3
"""The sweeps' Xvfb (tests/Support/sweep_harness.py): each path's server is
the one asked for (MIT-SHM there or not, TCP taken or not); a server that
cannot start fails the start with its own words (one that refuses its
arguments, and one that never says its number: a stand-in on PATH that
sleeps, within the time-out); and a server's stop clears exactly what it
left: the socket file of a server killed in the case (or stopped) goes,
while the file another server has made on its number since, and a stale
socket of another number, stay; the shell tests' server (serve) likewise.

  sweep_harness_test.py ROOT
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(sys.argv[1], "tests", "Support"))
import sweep_harness  # noqa: E402
import x_cut_relay  # noqa: E402

failed = []


def check(ok, what):
    if not ok:
        failed.append(what)
        print("FAILED: " + what)


def bound(path):
    """Whether a socket is bound to the file PATH (the kernel's account)."""
    with open("/proc/net/unix") as f:
        return any(line.split()[7:8] == [path] for line in f.read().splitlines()[1:])


def socket_file(number):
    """A socket file of our own at NUMBER, still bound: the listener."""
    path = "%s/X%d" % (sweep_harness.X_SOCKETS, number)
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    s.listen(1)
    return s, path


with tempfile.TemporaryDirectory() as scratch:
    log = os.path.join(scratch, "xvfb.log")
    for path, shm, tcp in (("shm", True, False), ("noshm", False, False), ("tcp", True, True)):
        with sweep_harness.Server(log, path, timeout=30) as server:
            info = subprocess.run(["xdpyinfo", "-display", ":%d" % server.number, "-queryExtensions"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=30).stdout
            check(("MIT-SHM" in info) == shm, "%s: MIT-SHM %s" % (path, "missing" if shm else "offered"))
            probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listening = probe.connect_ex(("127.0.0.1", 6000 + server.number)) == 0
            probe.close()
            check(listening == tcp, "%s: TCP %s" % (path, "not taken" if tcp else "taken"))

    # What a stop removes: a stale socket of another number (a listener of
    # ours, closed: its file stays) is not the server's. The servers take
    # numbers far above the lowest: one that picks its own (the lowest free)
    # would take a number freed by a killed server at once, and its file
    # is rightly left alone.
    stale_number = x_cut_relay.free_number(700, 900)
    listener, stale = socket_file(stale_number)
    listener.close()
    try:
        for way in ("killed", "stopped", "taken since"):
            server = sweep_harness.Server(log, "shm", x_cut_relay.free_number(stale_number + 1, 900), timeout=30)
            own = "%s/X%d" % (sweep_harness.X_SOCKETS, server.number)
            check(list(server.files) == [own] and bound(own), "%s: the server's socket file not known: %s" % (way, server.files))
            if way == "stopped":
                server.process.send_signal(signal.SIGSTOP)
            else:
                server.process.kill()
                server.process.wait()
                check(os.path.exists(own) and not bound(own), "%s: the killed server left no stale file to clear" % way)
            other = None
            if way == "taken since":
                # Another server on the number since: its own file (a new
                # one, made where the stale one was).
                os.unlink(own)
                other, _ = socket_file(server.number)
            server.stop()
            if other is None:
                check(not os.path.exists(own), "%s: the server's socket file was left behind" % way)
            else:
                check(os.path.exists(own) and bound(own), "%s: another server's socket file was removed" % way)
                other.close()
                os.unlink(own)
            check(os.path.exists(stale), "%s: a stale socket of another number was removed" % way)
    finally:
        os.unlink(stale)

    # The shell tests' server (start_xvfb.sh): held by `serve` until asked to
    # stop, killed in the case meanwhile.
    folder = os.path.join(scratch, "serve")
    os.makedirs(folder)
    number = x_cut_relay.free_number(stale_number + 1, 900)
    held = subprocess.Popen([sys.executable, sweep_harness.__file__, "serve", folder, ":%d" % number])
    while held.poll() is None and not os.path.exists(os.path.join(folder, "display")):
        time.sleep(0.05)
    check(int(open(os.path.join(folder, "display")).read()) == number, "serve: not on the number asked for")
    own = "%s/X%d" % (sweep_harness.X_SOCKETS, number)
    check(bound(own), "serve: no server bound to %s" % own)
    os.kill(int(open(os.path.join(folder, "xvfb.pid")).read()), signal.SIGKILL)
    time.sleep(0.2)
    check(os.path.exists(own) and not bound(own), "serve: the killed server left no stale file to clear")
    held.send_signal(signal.SIGTERM)
    check(held.wait(30) == 0 and not os.path.exists(own), "serve: its stop left %s behind" % own)

    try:
        sweep_harness.Server(log, "shm", screens=("640x480x99",), timeout=30)
        check(False, "a refused depth started")
    except sweep_harness.NotStarted as e:
        check("exited with status" in str(e) and "Fatal server error" in str(e),
              "a refused depth: not the server's reason: %s" % e)

    # A server that neither answers nor exits: the time-out, not its end, ends the wait.
    fake = os.path.join(scratch, "bin")
    os.makedirs(fake)
    with open(os.path.join(fake, "Xvfb"), "w") as f:
        f.write("#!/bin/sh\nexec sleep 600\n")
    os.chmod(os.path.join(fake, "Xvfb"), 0o755)
    os.environ["PATH"] = fake + os.pathsep + os.environ["PATH"]
    try:
        sweep_harness.Server(log, "shm", timeout=1)
        check(False, "a silent server started")
    except sweep_harness.NotStarted as e:
        check("no display number within 1 s" in str(e), "a silent server: %s" % e)
        check(e.process.poll() is not None, "a silent server left running")

if failed:
    sys.exit(1)
print("sweep harness: each path's server, its failures said, and its own socket file cleared alone")
