#!/usr/bin/env python3
"""The player's outputs through the real player: every output option against
every kind of target, as root and as an ordinary user (nobody, through
setpriv), each run checked for its status, its message and what it leaves
on disk. A run's log and recording are smaller than the last free page of
a filling file system: for them the disk that fills is a file size limit
(1 KiB, "File too large"). The suite runs the same table on the outputs alone
(test_PlayerOutputsTable); this runs it through the player, a few minutes.

As root every run is made in a mount namespace of its own with a /dev of
its own (so that a player that replaced /dev/stdout would replace only that
one) and, for the filling file system, a small tmpfs. Without root the root
half and the filling file system are left out.

    tools/output_sweep.py PLAYER DATA [--only OPTION] [--keep]

--only takes one option, with or without its dashes (--only log). A run
that checked no case exits with status 2.
"""
import argparse
import os
import signal
import stat
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402

OPTIONS = ["--record-input", "--screenshot", "--frame-times", "--log", "--screenshot-every"]
KINDS = ["new file", "existing file", "symlink", "dangling symlink", "hard-linked file", "folder",
         "missing folder", "read-only file", "read-only folder", "/dev/null", "/dev/full", "/dev/stdout",
         "/proc/self/fd/1", "FIFO with a reader", "FIFO without a reader", "/proc file",
         "filling file system", "same file as another output", "/dev/stdout, a file another output names",
         "stored file of the game"]
NOBODY = 65534
# Written past the start (the recording from its commit on): a small file
# size limit is what fills for them.
IN_PLACE = {"--log", "--record-input"}
# Written over its file in place (its other names see it); the recording is
# replaced whole at its commit.
OVER_IN_PLACE = {"--log"}


def expect(kind, option, root):
    """(applies, status, message) of a run."""
    denied = (True, 0, "") if root else (True, 2, "Permission denied")
    if option == "--screenshot-every":
        if kind in ("new file", "existing file", "symlink", "dangling symlink", "missing folder"):
            return True, 0, ""
        if kind == "read-only folder":
            return denied
        if kind in ("hard-linked file", "read-only file"):
            return False, 0, ""
        if kind == "filling file system":
            return True, 1, "No space left on device"
        if kind == "same file as another output":
            return True, 2, "are the same file"
        if kind == "/dev/stdout, a file another output names":
            return False, 0, ""
        if kind == "stored file of the game":
            return True, 2, "inside the game's stored data"
        return True, 2, "Not a directory"
    table = {"folder": (True, 2, "Is a directory"), "missing folder": (True, 2, "there is no folder"),
             "read-only file": denied, "read-only folder": denied,
             "/dev/full": (True, 1, "No space left on device"),
             "filling file system": ((True, 1, "File too large") if option in IN_PLACE
                                     else (True, 1, "No space left on device")),
             "FIFO without a reader": (True, 2, "no process reads the pipe"),
             "/proc file": (True, 2, "no file can be made beside it ("),
             "same file as another output": (True, 2, "are the same file"),
             "/dev/stdout, a file another output names": (True, 2, "are the same file"),
             "stored file of the game": (True, 2, "inside the game's stored data")}
    return table.get(kind, (True, 0, ""))


def write(path, text, mode=0o644, owner=None):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)
    if owner is not None:
        os.chown(path, owner, owner)


def entries(folder):
    try:
        return sorted(os.listdir(folder))
    except OSError:
        return None


# What each run is made in, as root: its own mount namespace, a /dev of its
# own with the nodes the player needs, and the small file system.
NAMESPACE = r'''
set -e
mount --make-rprivate /
mount -t tmpfs -o mode=0755 devices /dev
mknod -m 666 /dev/null c 1 3; mknod -m 666 /dev/full c 1 7; mknod -m 666 /dev/zero c 1 5
mknod -m 666 /dev/random c 1 8; mknod -m 666 /dev/urandom c 1 9
ln -s /proc/self/fd /dev/fd; ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout; ln -s /proc/self/fd/2 /dev/stderr
mkdir /dev/shm; mount -t tmpfs -o mode=1777 shm /dev/shm
if [ -n "$SWEEP_DISK" ]; then mount -t tmpfs -o size=64k,mode=0777 disk "$SWEEP_DISK"; fi
if [ -n "$SWEEP_FILL" ]; then "$SWEEP_FILL"; fi
exec "$@"
'''


class Sweep:
    def __init__(self, player, data, scratch, root, summary):
        self.player, self.data, self.scratch, self.root, self.summary = player, data, scratch, root, summary

    def run_case(self, option, kind, number):
        applies, want_status, want_message = expect(kind, option, self.root)
        if not applies:
            return
        if kind == "filling file system" and os.geteuid() != 0 and option not in IN_PLACE:
            self.summary.left_out("%s to a %s (only root mounts a file system)" % (option, kind))
            return
        folder = self.scratch.case(str(number))
        owner = None if self.root else NOBODY
        if owner is not None:
            os.chown(folder, owner, owner)
        series = option == "--screenshot-every"
        content_check = []
        path = self.prepare(kind, option, folder, owner, series)
        args = [option, path]
        if option == "--screenshot-every":
            args = [option, "1", path]
        if kind == "same file as another output":
            partner = "--screenshot" if series else ("--record-input" if option == "--log" else "--log")
            args += [partner, path + "/frame00001.png" if series else path]
        if kind == "/dev/stdout, a file another output names":
            # --log /dev/stdout --frame-times same.txt > same.txt
            args += ["--frame-times" if option != "--frame-times" else "--log", folder + "/stdout"]
        reader = None
        if kind == "FIFO with a reader":
            # A process group of its own: a reader the run never opened the
            # pipe for is ended with everything it started.
            reader = subprocess.Popen(["sh", "-c", 'exec cat "$0" > "$1"', path, folder + "/capture"],
                                      start_new_session=True)
        grows = kind == "filling file system" and option in IN_PLACE
        if grows:
            # A recording in real time keeps each frame's step: it grows.
            command = [self.player, "--headless", "--data", self.data, "--frames", "100"] + args
            command = ["sh", "-c", 'trap "" XFSZ; ulimit -f 1; exec "$@"', "limit"] + command
        else:
            # On the filling disk the frame times must not fit in its last page.
            frames = "300" if kind == "filling file system" else "3"
            command = [self.player, "--headless", "--data", self.data, "--frames", frames, "--fixed-step", "0.016666667"] + args
        env = harness.player_env(folder, data=".home", cache=".cache")
        stdout_file = folder + "/stdout"
        if os.geteuid() == 0:
            env["SWEEP_DISK"] = folder + "/disk" if kind == "filling file system" and not grows else ""
            env["SWEEP_FILL"] = ""
            if kind == "filling file system" and not grows:
                os.makedirs(folder + "/disk")
                fill = folder + "/fill.sh"
                what = "mkdir -p \"$SWEEP_DISK/shots\"" if series else "echo old > \"$SWEEP_DISK/old\""
                write(fill, "#!/bin/sh\n%s\ndd if=/dev/zero of=\"$SWEEP_DISK/filler\" bs=4096 2>/dev/null\n"
                      "truncate -s -4096 \"$SWEEP_DISK/filler\"\nchmod -R a+rwX \"$SWEEP_DISK\"\n" % what, 0o755)
                env["SWEEP_FILL"] = fill
            user = [] if self.root else ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
            command = ["unshare", "-m", "sh", "-c", NAMESPACE, "sweep"] + user + command
        with open(stdout_file, "w") as out:
            out.write("before\n")
            out.flush()
            # The run's own user may name it as an output too.
            if owner is not None:
                os.chown(stdout_file, owner, owner)
            try:
                done = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, env=env, timeout=90, cwd=folder)
                status, errors = done.returncode, done.stderr.decode(errors="replace")
            except subprocess.TimeoutExpired:
                status, errors = "hung", ""
        if reader is not None:
            try:
                reader.wait(timeout=10 if status == 0 else 1)
            except subprocess.TimeoutExpired:
                os.killpg(reader.pid, signal.SIGKILL)
                reader.wait()
        printed = open(stdout_file, errors="replace").read() + errors
        what = "%s to a %s as %s" % (option, kind, "root" if self.root else "a user")
        found = []
        if status != want_status or want_message not in printed:
            last = [l for l in printed.splitlines() if "vexel-player:" in l or "Failed to store" in l][-1:] or [""]
            found.append("status %s, expected %s %r; said: %s" % (status, want_status, want_message, last[0]))
        found += self.check_disk(kind, option, folder, path, series, status)
        why = "; ".join(found) or None
        self.summary.add(what, why)
        self.scratch.done(folder, why)

    def prepare(self, kind, option, folder, owner, series):
        f = folder

        def own(p):
            if owner is not None:
                os.lchown(p, owner, owner)
        if kind == "new file":
            return f + "/new"
        if kind == "existing file":
            if series:
                os.mkdir(f + "/old"); own(f + "/old")
            else:
                write(f + "/old", "old", 0o640, owner)
            return f + "/old"
        if kind in ("symlink", "dangling symlink"):
            if kind == "symlink":
                if series:
                    os.mkdir(f + "/linked"); own(f + "/linked")
                else:
                    write(f + "/linked", "old", 0o644, owner)
            os.symlink("linked" if kind == "symlink" else "named", f + "/link"); own(f + "/link")
            return f + "/link"
        if kind == "hard-linked file":
            write(f + "/one", "old", 0o644, owner)
            os.link(f + "/one", f + "/two")
            return f + "/one"
        if kind == "folder":
            if series:
                write(f + "/file", "old", 0o644, owner)
                return f + "/file"
            os.mkdir(f + "/folder"); own(f + "/folder")
            return f + "/folder"
        if kind == "missing folder":
            return f + "/no/such/out"
        if kind == "read-only file":
            write(f + "/old", "old", 0o444, owner)
            return f + "/old"
        if kind == "read-only folder":
            os.mkdir(f + "/locked"); own(f + "/locked"); os.chmod(f + "/locked", 0o555)
            return f + "/locked" if series else f + "/locked/new"
        if kind in ("/dev/null", "/dev/full", "/dev/stdout", "/proc/self/fd/1"):
            return kind
        if kind.startswith("FIFO"):
            os.mkfifo(f + "/fifo"); own(f + "/fifo")
            return f + "/fifo"
        if kind == "/proc file":
            return "/proc/self/oom_score_adj"
        if kind == "filling file system":
            if option in IN_PLACE:
                return f + "/grows"
            return f + "/disk/shots" if series else f + "/disk/old"
        if kind == "same file as another output":
            if series:
                os.mkdir(f + "/shots"); own(f + "/shots")
                return f + "/shots"
            return f + "/both"
        if kind == "/dev/stdout, a file another output names":
            return "/dev/stdout"
        if kind == "stored file of the game":
            product = f + "/.home/vexel/Game"
            os.makedirs(product)
            for p in (f + "/.home", f + "/.home/vexel", product):
                own(p)
            if series:
                os.mkdir(product + "/Photo Album"); own(product + "/Photo Album")
                return product + "/Photo Album"
            write(product + "/prefs", "old", 0o644, owner)
            return product + "/prefs"
        raise ValueError(kind)

    def check_disk(self, kind, option, f, path, series, status):
        found = []
        hidden = {".home", ".cache", "stdout", "capture", "fill.sh", "disk"}

        def left(folder, names):
            actual = entries(folder)
            if actual is not None and folder == f:
                actual = [n for n in actual if n not in hidden]
            if actual != sorted(names):
                found.append("left in %s: %s" % (folder[len(f):] or "the folder", actual))

        def holds_new(p):
            try:
                data = open(p, "rb").read()
            except OSError as e:
                found.append("%s: %s" % (p[len(f):], e.strerror))
                return
            if data in (b"old", b"old\n") or not data:
                found.append("%s was not written" % p[len(f):])

        def holds_old(p):
            try:
                data = open(p, "rb").read()
            except OSError as e:
                found.append("%s: %s" % (p[len(f):], e.strerror))
                return
            if data not in (b"old", b"old\n"):
                found.append("%s was changed (%d bytes)" % (p[len(f):], len(data)))

        def is_link(p):
            if not os.path.islink(p):
                found.append("%s is no longer a link" % p[len(f):])
        written = status == 0
        if kind == "new file":
            if series:
                holds_new(f + "/new/frame00001.png")
            else:
                holds_new(f + "/new")
            left(f, ["new"])
        elif kind == "existing file":
            if series:
                holds_new(f + "/old/frame00001.png")
            else:
                holds_new(f + "/old")
                if stat.S_IMODE(os.stat(f + "/old").st_mode) != 0o640:
                    found.append("the file's mode is now %o" % stat.S_IMODE(os.stat(f + "/old").st_mode))
            left(f, ["old"])
        elif kind in ("symlink", "dangling symlink"):
            target = f + ("/linked" if kind == "symlink" else "/named")
            is_link(f + "/link")
            holds_new(target + "/frame00001.png" if series else target)
            left(f, ["link", target[len(f) + 1:]])
        elif kind == "hard-linked file":
            holds_new(f + "/one")
            (holds_new if option in OVER_IN_PLACE else holds_old)(f + "/two")
            left(f, ["one", "two"])
        elif kind == "read-only file":
            (holds_new if written else holds_old)(f + "/old")
            left(f, ["old"])
        elif kind == "read-only folder" and not written:
            left(f + "/locked", [])
        elif kind in ("folder", "missing folder", "same file as another output"):
            if kind == "folder":
                left(f, ["file" if series else "folder"])
            elif kind == "missing folder" and not series:
                left(f, [])
            elif kind == "same file as another output":
                left(f, ["shots"] if series else [])
        elif kind == "stored file of the game":
            product = f + "/.home/vexel/Game"
            if series:
                left(product + "/Photo Album", [])
            else:
                holds_old(product + "/prefs")
        elif kind in ("/dev/stdout", "/dev/stdout, a file another output names") and not series:
            text = open(f + "/stdout", errors="replace").read()
            if not text.startswith("before\n"):
                found.append("what was printed before is gone from standard output")
        elif kind == "FIFO with a reader" and not series:
            if os.path.getsize(f + "/capture") == 0:
                found.append("the pipe's reader got nothing")
        elif kind == "filling file system":
            # The small file system went with the run's namespace: nothing
            # to look at from here but the message.
            pass
        return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("player")
    parser.add_argument("data")
    parser.add_argument("--only", metavar="OPTION",
                        help="one option, with or without its dashes (--only=--log or --only log); one of " + ", ".join(OPTIONS))
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    a = parser.parse_args()
    if a.only is not None:
        only = "--" + a.only.lstrip("-")
        if only not in OPTIONS:
            parser.error("--only takes one of %s (got %r)" % (", ".join(OPTIONS), a.only))
        a.only = only
    player, data = os.path.abspath(a.player), os.path.abspath(a.data)
    if not (os.path.isfile(player) and os.access(player, os.X_OK)):
        parser.error("%s is not a program that can be run" % a.player)
    if not os.path.isfile(os.path.join(data, "mainData")):
        parser.error("%s is not a data folder (it has no mainData)" % a.data)
    # Open to nobody, whose runs make their files in it.
    scratch = harness.Scratch("vexel-output-sweep-", keep=a.keep, mode=0o777)
    summary = harness.Summary("output sweep", quiet=True)
    halves = [True, False] if os.geteuid() == 0 else [False]
    if os.geteuid() != 0:
        print("not root: the root half and the filling file system are left out")
    number = 0
    for root in halves:
        sweep = Sweep(player, data, scratch, root, summary)
        for option in OPTIONS:
            if a.only and option != a.only:
                continue
            for kind in KINDS:
                number += 1
                sweep.run_case(option, kind, number)
    scratch.finish(summary.failed)
    return summary.end()

if __name__ == "__main__":
    sys.exit(main())
