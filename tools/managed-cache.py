#!/usr/bin/env python3
"""A compiler cache for the C# compiler, shared by the build trees of a checkout.

    managed-cache.py --cache DIR --tree BUILD_DIR -- mcs ARG...

The managed assemblies do not depend on the native build's flags: the
sanitizer tree compiled the same hundred-odd assemblies the default tree had
just compiled, a few seconds of processor time each. This runs the compiler
once per distinct compilation and hands later ones its outputs (the assembly
and its .mdb) and its printed lines, as ccache does for C++.

What a compilation is: the compiler (its launcher and the program it starts),
every argument as given, every source's path and contents, and every
referenced assembly. A path below BUILD_DIR (a generated source) counts by its
place in the tree, so the trees share it. A referenced assembly counts by its
contents: an assembly carries a random identity, new at each compile, so
only one handed out by this cache lets the assemblies built on it be handed
out too. The output's folder does not count, only its file name, which
names the assembly.

A failed compilation is not stored: it fails again, with its own messages.
MANAGED_CACHE_DISABLE=1 compiles every time.
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def compiler_identity(program):
    """The launcher's contents and those of every file it names (mono's
    mcs is a script that starts mcs.exe)."""
    h = hashlib.sha256()
    path = shutil.which(program) or program
    h.update(os.path.realpath(path).encode())
    try:
        with open(path, "rb") as f:
            text = f.read()
    except OSError:
        return None
    h.update(text)
    for word in text.replace(b'"', b" ").split():
        if word.startswith(b"/") and os.path.isfile(word):
            st = os.stat(word)
            h.update(word + b"%d %d" % (st.st_size, st.st_mtime_ns))
    return h.hexdigest()


def main():
    args = sys.argv[1:]
    if args[:1] in (["-h"], ["--help"]):
        print("usage: managed-cache.py --cache DIR --tree BUILD_DIR -- mcs ARG...\n\n" + __doc__.strip())
        return 0
    try:
        sep = args.index("--")
        opts, cmd = args[:sep], args[sep + 1:]
        cache = opts[opts.index("--cache") + 1]
        tree = os.path.realpath(opts[opts.index("--tree") + 1])
    except (ValueError, IndexError):
        sys.exit("usage: managed-cache.py --cache DIR --tree BUILD_DIR -- mcs ARG...")
    if not cmd:
        sys.exit("managed-cache: no compiler command")
    if os.environ.get("MANAGED_CACHE_DISABLE") == "1":
        return subprocess.call(cmd)
    identity = compiler_identity(cmd[0])
    out = None
    key = hashlib.sha256()
    key.update(b"managed-cache 1\0%s\0" % (identity or "").encode())

    def place(path):
        real = os.path.realpath(path)
        if real == tree or real.startswith(tree + os.sep):
            return "<tree>/" + os.path.relpath(real, tree)
        return path

    try:
        for a in cmd[1:]:
            if a.startswith("-out:"):
                out = a[5:]
                key.update(b"out\0%s\0" % os.path.basename(out).encode())
            elif a.startswith("-r:") and "," not in a:
                ref = a[3:]
                digest = file_digest(ref)
                key.update(b"ref\0%s\0%s\0" % (os.path.basename(ref).encode(), digest.encode()))
            elif a.startswith("-") or (a.startswith("/") and not os.path.isfile(a)):
                # (mcs also takes options written /like:this.) An option
                # naming files (a resource, a key) counts by their contents
                # too; one writing a further output is not cached.
                if a[1:].startswith("doc"):
                    return subprocess.call(cmd)
                key.update(b"opt\0%s\0" % a.encode())
                for part in a.partition(":")[2].split(","):
                    if part and os.path.isfile(part):
                        key.update(b"file\0%s\0" % file_digest(part).encode())
            else:
                key.update(b"src\0%s\0%s\0" % (place(a).encode(), file_digest(a).encode()))
    except OSError:
        # A missing source or reference: the compiler says which.
        return subprocess.call(cmd)
    if identity is None or out is None:
        return subprocess.call(cmd)
    key = key.hexdigest()
    entry = os.path.join(cache, key[:2], key)
    outputs = [(out, "dll"), (out + ".mdb", "mdb")]
    if os.path.isfile(os.path.join(entry, "done")):
        os.utime(os.path.join(entry, "done"))
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        for path, name in outputs:
            if os.path.isfile(os.path.join(entry, name)):
                shutil.copyfile(os.path.join(entry, name), path + ".tmp")
                os.replace(path + ".tmp", path)
        with open(os.path.join(entry, "printed"), "rb") as f:
            sys.stdout.buffer.write(f.read())
        return 0

    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    sys.stdout.buffer.write(proc.stdout)
    sys.stdout.flush()
    if proc.returncode != 0 or not os.path.isfile(out):
        return proc.returncode
    # Stored in a folder of its own, then put in place whole: a compilation
    # of the same key in the other tree at the same moment finds either
    # nothing or the whole entry.
    os.makedirs(os.path.dirname(entry), exist_ok=True)
    work = tempfile.mkdtemp(dir=os.path.dirname(entry))
    try:
        for path, name in outputs:
            if os.path.isfile(path):
                shutil.copyfile(path, os.path.join(work, name))
        with open(os.path.join(work, "printed"), "wb") as f:
            f.write(proc.stdout)
        open(os.path.join(work, "done"), "w").close()
        try:
            os.rename(work, entry)
        except OSError:
            pass  # stored by another compilation meanwhile
    finally:
        shutil.rmtree(work, ignore_errors=True)
    trim(cache)
    return 0


def trim(cache, days=3):
    """Each change of a source adds the assemblies built on it anew: entries
    no tree asked for in a few days are removed, now and then."""
    if random.random() > 0.05:
        return
    limit = time.time() - days * 86400
    for top in os.listdir(cache):
        folder = os.path.join(cache, top)
        if len(top) != 2 or not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            entry = os.path.join(folder, name)
            try:
                if os.stat(os.path.join(entry, "done")).st_mtime < limit:
                    shutil.rmtree(entry, ignore_errors=True)
            except OSError:
                pass


if __name__ == "__main__":
    sys.exit(main())
