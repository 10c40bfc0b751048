"""An Xvfb of a sweep's own, on one presentation path: frames through shared
memory ("shm"), a server without MIT-SHM ("noshm"), or one that also takes
TCP connections ("tcp"). The server is counted as started only once it has
written its display number on -displayfd, which it does when it is ready to
answer; a server that exits first, or says nothing within the time-out, is
killed and its own log raised, so a sweep never runs its cases on a display
that is not there.
"""
import os
import select
import subprocess
import time


class NotStarted(Exception):
    """The server did not start; the message carries its log. Not a
    RuntimeError: callers that retry a failed window manager on a new server
    must not take this for one. `process` is the (ended) server, whose
    socket and lock a caller may clear."""

    def __init__(self, message, process):
        super().__init__(message)
        self.process = process


def arguments(path="shm", number=None, screens=("640x480x24",), noreset=True):
    """Xvfb's arguments for a path (without -displayfd)."""
    args = ["Xvfb"] + ([":%d" % number] if number is not None else [])
    for i, screen in enumerate(screens):
        args += ["-screen", str(i), screen]
    # Without -noreset the server resets whenever its last client leaves:
    # only a sweep of that very reset asks for a bare one.
    args += ["-noreset"] if noreset else []
    args += ["-listen", "tcp"] if path == "tcp" else ["-nolisten", "tcp"]
    if path == "noshm":
        args += ["-extension", "MIT-SHM"]
    return args


def start(log, path="shm", number=None, screens=("640x480x24",), noreset=True, prefix=(), timeout=30, append=False):
    """Starts Xvfb for `path` (on display `number`, or one it picks when None),
    its output in the file `log` (appended to with `append`), the command
    run under `prefix` (e.g. taskset); returns the process and its display
    number once the server is ready. Raises NotStarted, with the server's
    log, when it exits first or is silent for `timeout` seconds (None:
    waits as long as it runs)."""
    out = open(log, "a" if append else "w")
    start_of_log = out.tell()
    ready, write = os.pipe()
    try:
        server = subprocess.Popen(list(prefix) + arguments(path, number, screens, noreset) + ["-displayfd", str(write)],
                                  stdout=out, stderr=out, pass_fds=(write,))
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
        return server, int(said.strip())
    if why is None:
        # The pipe closes as the server exits: its status comes a moment later.
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            why = "it closed its -displayfd, saying %r" % said
    if server.poll() is None:
        server.kill()
    status = server.wait()
    why = why or "it exited with status %d" % status
    with open(log, "rb") as f:
        f.seek(start_of_log)
        text = f.read().decode(errors="replace")
    # The server's own reason, on one line: its fatal error's lines (a usage
    # text may come before them, and a sweep's summary cuts a long line);
    # else the end of what it wrote.
    reason = " ".join(l.replace("(EE)", "").strip() for l in text.splitlines() if l.startswith(("(EE)", "Fatal server error")))
    reason = reason.strip() or text[-600:].strip() or "(it wrote nothing)"
    raise NotStarted("Xvfb did not start (%s): %s (its log %s)" % (why, reason, log), server)
