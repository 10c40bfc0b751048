#!/usr/bin/env python3
"""Every file the player reads because its command line names it, against
every kind of source, through the real player: the input script
(--input-script) and the data folder's files (--data: mainData, a level,
a shared-assets file, the resources, an assembly), each replaced by

  FIFO nobody writes   a named pipe no process opens for writing
  FIFO written slowly  a named pipe whose writer sends a valid script (or the
                       real file) in seeded pieces over about a second
  signal while waiting a FIFO nobody writes, and SIGTERM once the player has
                       it open
  /dev/zero, /dev/urandom
  folder               a folder in the file's place
  huge sparse file     a 64 GiB file of holes
  unreadable file      mode 000, the player run as nobody (as root)
  file cut while read  the real file (or a long valid script) cut at a
                       seeded length while the player starts on it
  NUL in the text      (input script only) a NUL byte inside a line

Each run must end, within its time limit, with a clear line naming the file
and the status the case calls for (1 for a source that cannot be used, 0 for
one read whole or a signal), never a crash, a hang or a traceback of the
engine. The same seed gives the same pieces and cuts; a failure prints the
command and the seed that replays it.

    tools/input_sweep.py PLAYER DATA [--only SOURCE] [--kind KIND] [--seed N] [--sample] [--keep]

--sample runs the few cases the suite runs (no case that waits for a time
bound). As root the unreadable cases run as nobody; without root they are
left out.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402

SOURCES = ["--input-script", "mainData", "level1", "sharedassets0.assets", "vexel default resources",
           "Managed/VexelEngine.dll", "Managed/Assembly-Game.dll"]
KINDS = ["FIFO nobody writes", "FIFO written slowly", "signal while waiting", "/dev/zero", "/dev/urandom", "folder",
         "huge sparse file", "unreadable file", "file cut while read", "NUL in the text"]
SAMPLE = [("--input-script", "signal while waiting"), ("--input-script", "/dev/zero"),
          ("--input-script", "NUL in the text"), ("--input-script", "FIFO written slowly"),
          ("mainData", "FIFO nobody writes"), ("Managed/VexelEngine.dll", "/dev/zero"), ("level1", "folder")]
NOBODY = 65534
# The player's own bound on a pipe or a device, and what a run may take
# beyond it.
PLAYER_WAIT = 10.0
RUN_LIMIT = 60.0
SCRIPT = "# a valid script\nseed 7\n1 step 0.02\n2 mouse-move 10 10 -1\n3 key-down space\n4 key-up space\n"


def expect(source, kind):
    """(status, text the output must hold) or None when the case does not apply."""
    script = source == "--input-script"
    if kind == "NUL in the text" and not script:
        return None
    if kind == "signal while waiting":
        # A data file that is a pipe is refused before any wait.
        return (0, "stopped by a signal") if script else (1, "a pipe, not a file")
    if kind == "FIFO written slowly":
        return (0, "") if script else (1, "a pipe, not a file")
    if kind == "file cut while read":
        # Either what was there is read, or it is refused naming the file.
        return "0or1", ""
    table = {
        "FIFO nobody writes": (1, "nothing came within") if script else (1, "a pipe, not a file"),
        "/dev/zero": (1, "more than") if script else (1, "a device, not a file"),
        "/dev/urandom": (1, "more than") if script else (1, "a device, not a file"),
        "folder": (1, "is a folder") if script else (1, "a folder, not a file"),
        "huge sparse file": (1, "more than") if script else (1, "larger than"),
        "unreadable file": (1, "Permission denied"),
        "NUL in the text": (1, "a NUL byte"),
    }
    return table[kind]


def link_data(data, folder):
    """The data folder, its files hard-linked (or copied) into a folder of the run's own."""
    for root, _, files in os.walk(data):
        rel = os.path.relpath(root, data)
        os.makedirs(os.path.join(folder, rel), exist_ok=True)
        for name in files:
            source, dest = os.path.join(root, name), os.path.join(folder, rel, name)
            try:
                os.link(source, dest)
            except OSError:
                shutil.copyfile(source, dest)


class Writer(threading.Thread):
    """Writes BYTES into the FIFO PATH in seeded pieces, spread over about a second."""

    def __init__(self, path, content, rng):
        super().__init__(daemon=True)
        self.path, self.content = path, content
        cuts = sorted(rng.randrange(1, max(2, len(content))) for _ in range(min(8, len(content))))
        self.pieces = [content[a:b] for a, b in zip([0] + cuts, cuts + [len(content)]) if b > a]
        self.pause = 1.0 / max(1, len(self.pieces))
        self.stop = False

    def run(self):
        deadline = time.monotonic() + RUN_LIMIT
        fd = -1
        while fd < 0 and not self.stop and time.monotonic() < deadline:
            try:
                fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                time.sleep(0.02)
        if fd < 0:
            return
        try:
            os.set_blocking(fd, True)
            for piece in self.pieces:
                if self.stop:
                    break
                os.write(fd, piece)
                time.sleep(self.pause)
        except OSError:
            pass
        finally:
            os.close(fd)


def holds_open(pid, path):
    """Whether process PID has PATH open."""
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == path:
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


class Sweep:
    def __init__(self, player, data, scratch, seed):
        self.player, self.data, self.scratch, self.seed = player, data, scratch, seed
        self.summary = harness.Summary("input sweep (seed %d)" % seed)

    def run_case(self, source, kind, number):
        wanted = expect(source, kind)
        if wanted is None:
            return
        as_nobody = kind == "unreadable file"
        if as_nobody and os.geteuid() != 0:
            self.summary.left_out("%s as %s (only root runs a case as another user)" % (source, kind))
            return
        script = source == "--input-script"
        if not script and not os.path.exists(os.path.join(self.data, source)):
            self.summary.left_out("%s as %s (the data folder has no %s)" % (source, kind, source))
            return
        rng = random.Random("%d %s %s" % (self.seed, source, kind))
        folder = self.scratch.case(str(number))
        data = os.path.join(folder, "Data")
        link_data(self.data, data)
        target = os.path.join(folder, "script.txt") if script else os.path.join(data, source)
        real = SCRIPT.encode() if script else open(target, "rb").read()
        if not script:
            os.remove(target)
        writer, cutter = None, None
        if kind in ("FIFO nobody writes", "FIFO written slowly", "signal while waiting"):
            os.mkfifo(target, 0o644)
            if kind == "FIFO written slowly":
                writer = Writer(target, real, rng)
        elif kind in ("/dev/zero", "/dev/urandom"):
            os.symlink(kind, target)
        elif kind == "folder":
            os.mkdir(target)
        elif kind == "huge sparse file":
            with open(target, "wb") as f:
                f.truncate(64 << 30)
        elif kind == "unreadable file":
            with open(target, "wb") as f:
                f.write(real)
            os.chmod(target, 0)
        elif kind == "NUL in the text":
            with open(target, "wb") as f:
                f.write(b"1 step 0.02\n2 quit\x00 3 key-down space\n")
        elif kind == "file cut while read":
            # A script long enough to be read while it is cut; a data file
            # a copy of its own, cut while start-up reads the data.
            body = real
            if script:
                body += b"".join(b"%d mouse-move %d 10 -1\n" % (5 + i, i % 400) for i in range(200000))
            with open(target, "wb") as f:
                f.write(body)
            cut = rng.randrange(len(body))
            delay = rng.random() * (0.05 if script else 1.0)

            def cut_it():
                time.sleep(delay)
                os.truncate(target, cut)
            cutter = threading.Thread(target=cut_it, daemon=True)
        home = os.path.join(folder, "home")
        os.makedirs(home)
        if as_nobody:
            # The data stays root's (and readable); the run's own folders
            # are nobody's.
            os.chown(folder, NOBODY, NOBODY)
            os.chown(home, NOBODY, NOBODY)
        env = harness.player_env(folder, data="home", cache="home-cache")
        command = [self.player, "--headless", "--data", data, "--frames", "5", "--fixed-step", "0.02"]
        if script:
            command += ["--input-script", target]
        else:
            command += ["--input-script", os.path.join(folder, "plain.txt")]
            with open(os.path.join(folder, "plain.txt"), "w") as f:
                f.write(SCRIPT)
        if as_nobody:
            command = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] + command
        if writer:
            writer.start()
        if cutter:
            cutter.start()
        started = time.monotonic()
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, cwd=folder,
                                   start_new_session=True)
        signalled = False
        if kind == "signal while waiting" and script:
            # Sent once the player holds the pipe: it waits on it from then on.
            while process.poll() is None and time.monotonic() - started < RUN_LIMIT:
                if holds_open(process.pid, target):
                    process.send_signal(signal.SIGTERM)
                    signalled = True
                    break
                time.sleep(0.02)
        try:
            output, _ = process.communicate(timeout=RUN_LIMIT)
            status = process.returncode
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
            status = "hung"
        took = time.monotonic() - started
        if writer:
            writer.stop = True
            writer.join(timeout=5)
        text = output.decode("utf-8", "replace")
        found = []
        want_status, want_text = wanted
        name = os.path.basename(target)
        if status == "hung":
            found.append("still running after %d s" % RUN_LIMIT)
        elif want_status == "0or1":
            if status not in (0, 1):
                found.append("status %s" % status)
            elif status == 1 and name not in text:
                found.append("refused without naming %s" % name)
        elif status != want_status:
            found.append("status %s, expected %s" % (status, want_status))
        if status != "hung" and want_text and want_text not in text:
            found.append("no %r in what it said" % want_text)
        if status == 1 and name not in text:
            found.append("no line names %s" % name)
        if kind == "signal while waiting" and script and not signalled:
            found.append("the player never held the pipe")
        if kind in ("FIFO nobody writes",) and script and took > PLAYER_WAIT + 30:
            found.append("took %.0f s" % took)
        why = None
        if found:
            last = [l for l in text.splitlines() if l.strip()][-3:]
            why = "%s (said: %s) [replay: --only '%s' --kind '%s' --seed %d]" % (
                "; ".join(found), " | ".join(last), source, kind, self.seed)
        self.summary.add("%s as %s" % (source, kind), why, None if why else "status %s, %.1f s" % (status, took))
        self.scratch.done(folder, why)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("player")
    parser.add_argument("data")
    parser.add_argument("--only", choices=SOURCES, help="one source")
    parser.add_argument("--kind", choices=KINDS, help="one kind of source")
    parser.add_argument("--seed", type=int, default=1, help="the seed of the pieces and the cuts (default 1)")
    parser.add_argument("--sample", action="store_true", help="only the suite's sample")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    a = parser.parse_args()
    player, data = os.path.abspath(a.player), os.path.abspath(a.data)
    if not (os.path.isfile(player) and os.access(player, os.X_OK)):
        parser.error("%s is not a program that can be run" % a.player)
    if not os.path.isfile(os.path.join(data, "mainData")):
        parser.error("%s is not a data folder (it has no mainData)" % a.data)
    # Open to nobody, whom the unreadable cases run as.
    scratch = harness.Scratch("vexel-input-sweep-", keep=a.keep, mode=0o755)
    sweep = Sweep(player, data, scratch, a.seed)
    number = 0
    for source in SOURCES:
        for kind in KINDS:
            if (a.only and source != a.only) or (a.kind and kind != a.kind):
                continue
            if a.sample and (source, kind) not in SAMPLE:
                continue
            number += 1
            sweep.run_case(source, kind, number)
    scratch.finish(sweep.summary.failed)
    return sweep.summary.end()

if __name__ == "__main__":
    sys.exit(main())
