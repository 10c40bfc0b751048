#!/usr/bin/env python3
"""tools/setup.sh installs every program the build, ./play.sh, ./test.sh, the
suite and the README's tools run by name. A program that comes from a package
setup.sh does not list works on a developer's machine and fails on a fresh
one (the display sweep's pgrep did: a minimal Debian 12 has no procps).

The programs are those the tools and tests start through subprocess (found in
their sources), and those started from C++ and shell, listed below. Each is
looked up on this machine and its package must be one setup.sh lists or one they
depend on, or one Debian marks essential (always there).

usage: setup_packages_test.py <source folder>
"""
import os
import re
import shutil
import subprocess
import sys

# Started from C++ tests, shell scripts, the player and the build; not found
# by the scan below.
NAMED = [
    "cmake", "ctest", "ninja", "ccache", "git", "python3", "mono", "mcs", "ilasm",
    "Xvfb", "xauth", "xdotool", "xwininfo", "xprop", "evilwm", "ldd", "unshare",
    "taskset", "chrt", "flex", "bison", "pkg-config", "ld.lld", "clang",
]

root = sys.argv[1]
with open(os.path.join(root, "tools", "setup.sh")) as f:
    setup = f.read()
block = re.search(r"PACKAGES=\((.*?)\n\)", setup, re.S)
if not block:
    sys.exit("FAILED: no PACKAGES=( ... ) list in tools/setup.sh")
listed = set()
for line in block.group(1).splitlines():
    listed.update(line.split("#", 1)[0].split())

started = set(NAMED)
call = re.compile(r'(?:subprocess\.(?:run|Popen|call|check_output|check_call)|Popen)\(\s*\[\s*"([^"]+)"')
for folder in ("tools", "tests"):
    for here, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            if name.endswith(".py"):
                with open(os.path.join(here, name), errors="replace") as f:
                    started.update(call.findall(f.read()))
if "pgrep" not in started:
    sys.exit("FAILED: the scan of the tools found no subprocess call (it found no pgrep): the scan is broken")

# What installing the listed packages brings: their dependencies, followed
# through the installed packages' own records (alternatives: any installed).
fields = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Status}\t${Depends}, ${Pre-Depends}\t${Provides}\n"],
                        stdout=subprocess.PIPE, text=True).stdout
depends, provided = {}, {}
for line in fields.splitlines():
    package, status, deps, provides = (line.split("\t") + ["", "", ""])[:4]
    if "install ok installed" not in status:
        continue
    depends[package] = [[re.split(r"[ :(]", alt.strip())[0] for alt in dep.split("|")] for dep in deps.split(",") if dep.strip()]
    for name in provides.split(","):
        if name.strip():
            provided.setdefault(re.split(r"[ (]", name.strip())[0], []).append(package)
brought, todo = set(), list(listed)
while todo:
    package = todo.pop()
    if package in brought:
        continue
    brought.add(package)
    for alternatives in depends.get(package, []):
        for alt in alternatives:
            for real in ([alt] if alt in depends else []) + provided.get(alt, []):
                todo.append(real)

# Each program's candidate paths (as found, its link's target, and the other
# side of the /usr merge), asked of dpkg in one call: a call for each program would
# take the test minutes on a busy machine.
found, candidates = {}, {}
faults = []
for program in sorted(started):
    # The system's programs, as a fresh machine has them (not a user's own
    # interpreter earlier on the PATH).
    path = shutil.which(program, path="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin")
    if path is None:
        faults.append("%s: not installed here (add its package to tools/setup.sh)" % program)
        continue
    found[program] = path
    candidates[program] = [path, os.path.realpath(path), path[4:] if path.startswith("/usr/") else "/usr" + path]
owner = {}
paths = sorted({c for cs in candidates.values() for c in cs})
out = subprocess.run(["dpkg", "-S"] + paths, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
for line in out.splitlines():
    if line.startswith("diversion ") or ": " not in line:
        continue
    packages, held = line.split(": ", 1)
    owner.setdefault(held.strip(), packages.split(",")[0].strip().split(":")[0])
essential = set(subprocess.run(["dpkg-query", "-W", "-f=${Package} ${Essential}\n"], stdout=subprocess.PIPE,
                               text=True).stdout.split("\n"))
for program, path in sorted(found.items()):
    package = next((owner[c] for c in candidates[program] if c in owner), None)
    if package is None:
        faults.append("%s (%s): no Debian package holds it" % (program, path))
    elif package not in brought and (package + " yes") not in essential:
        faults.append("%s comes from the package %s, which tools/setup.sh does not install" % (program, package))

if faults:
    print("FAILED:\n  " + "\n  ".join(faults))
    sys.exit(1)
print("setup packages: %d programs, each from a package setup.sh installs" % len(started))
