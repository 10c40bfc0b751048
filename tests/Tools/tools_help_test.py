#!/usr/bin/env python3
"""Every tool the README names, every script in tools/ and the programs
given runs as written (executable as checked out) and answers --help with
its usage and status 0, writing nothing: neither in the folder it runs in
nor in the checkout.

  tools_help_test.py ROOT [PROGRAM...]
"""
import os
import re
import subprocess
import sys
import tempfile


def checkout_state(root):
    """What the checkout holds: every file git sees (tracked or not, not
    ignored) with its size and modification time."""
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            stdout=subprocess.PIPE, check=True).stdout.split(b"\0")
    state = {}
    for name in listed:
        if not name:
            continue
        path = os.path.join(root, name.decode())
        try:
            st = os.stat(path)
            state[name] = (st.st_size, st.st_mtime_ns)
        except FileNotFoundError:
            state[name] = None
    return state


def main():
    if len(sys.argv) < 2:
        print("usage: tools_help_test.py ROOT [PROGRAM...]", file=sys.stderr)
        return 2
    root = os.path.abspath(sys.argv[1])
    readme = open(os.path.join(root, "README.md")).read()
    names = set(re.findall(r"\btools/([A-Za-z0-9_.-]+\.(?:py|sh))\b", readme))
    names |= set(n for n in os.listdir(os.path.join(root, "tools")) if n.endswith((".py", ".sh")))
    programs = [os.path.join(root, "tools", n) for n in sorted(names)] + [os.path.abspath(p) for p in sys.argv[2:]]
    # The set-up proves itself: the README's tools are found, and so are the
    # ones this test was written for.
    missing = [p for p in programs if not os.path.isfile(p)]
    if len(programs) < 10 or missing:
        print("FAILED: the tools were not all found (%d; missing %s)" % (len(programs), ", ".join(missing)))
        return 1
    before = checkout_state(root)
    failures = []
    for program in programs:
        name = os.path.relpath(program, root) if program.startswith(root + os.sep) else os.path.basename(program)
        if not os.access(program, os.X_OK):
            failures.append("%s is not executable" % name)
            continue
        with tempfile.TemporaryDirectory(prefix="tools-help-") as scratch:
            env = dict(os.environ, HOME=scratch, XDG_DATA_HOME=os.path.join(scratch, "data"),
                       XDG_CACHE_HOME=os.path.join(scratch, "cache"))
            try:
                run = subprocess.run([program, "--help"], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            except subprocess.TimeoutExpired:
                failures.append("%s --help did not end" % name)
                continue
            text = run.stdout.decode(errors="replace")
            if run.returncode != 0:
                failures.append("%s --help: status %d: %s" % (name, run.returncode, text.strip()[-200:]))
            elif "usage" not in text.lower():
                failures.append("%s --help shows no usage: %s" % (name, text.strip()[:200]))
            left = os.listdir(scratch)
            if left:
                failures.append("%s --help wrote %s" % (name, ", ".join(sorted(left))))
    after = checkout_state(root)
    changed = sorted(n.decode() for n in set(before) | set(after) if before.get(n) != after.get(n))
    if changed:
        failures.append("--help changed the checkout: %s" % ", ".join(changed[:10]))
    for f in failures:
        print("FAILED: %s" % f)
    if failures:
        return 1
    print("tools help: %d tools answer --help" % len(programs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
