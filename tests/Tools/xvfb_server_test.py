#!/usr/bin/env python3
"""The sweeps' Xvfb: each path's server is the one asked for (MIT-SHM there
or not, TCP taken or not), and a server that cannot start fails the start
with its own words: one that refuses its arguments, and one that never says
its number (a stand-in on PATH that sleeps) within the time-out.

  xvfb_server_test.py ROOT
"""
import os
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[1], "tests", "Support"))
import xvfb_server  # noqa: E402

failed = []


def check(ok, what):
    if not ok:
        failed.append(what)
        print("FAILED: " + what)


with tempfile.TemporaryDirectory() as scratch:
    log = os.path.join(scratch, "xvfb.log")
    for path, shm, tcp in (("shm", True, False), ("noshm", False, False), ("tcp", True, True)):
        server, number = xvfb_server.start(log, path, timeout=30)
        try:
            info = subprocess.run(["xdpyinfo", "-display", ":%d" % number, "-queryExtensions"], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, timeout=30).stdout
            check(("MIT-SHM" in info) == shm, "%s: MIT-SHM %s" % (path, "missing" if shm else "offered"))
            probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listening = probe.connect_ex(("127.0.0.1", 6000 + number)) == 0
            probe.close()
            check(listening == tcp, "%s: TCP %s" % (path, "not taken" if tcp else "taken"))
        finally:
            server.kill()
            server.wait()

    try:
        xvfb_server.start(log, "shm", screens=("640x480x99",), timeout=30)
        check(False, "a refused depth started")
    except xvfb_server.NotStarted as e:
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
        xvfb_server.start(log, "shm", timeout=1)
        check(False, "a silent server started")
    except xvfb_server.NotStarted as e:
        check("no display number within 1 s" in str(e), "a silent server: %s" % e)
        check(e.process.poll() is not None, "a silent server left running")

if failed:
    sys.exit(1)
print("xvfb server: each path's server, and its failures said")
