#!/usr/bin/env python3
"""A compiler and linker launcher that logs each step's processor time.

    CMAKE_CXX_COMPILER_LAUNCHER=tools/cpu-time-launcher.py
    VEXEL_CPU_LOG=/tmp/steps.tsv

appends "<kind>\t<cpu s>\t<wall s>\t<output>\t<build folder>" for every compile
and link to VEXEL_CPU_LOG. Processor time (user + system of the step and its children)
hardly depends on what else the machine is doing, so two builds measured on a
busy machine still compare. tools/ci-time.sh reads the log.
"""
import os
import resource
import subprocess
import sys
import time


def main():
    cmd = sys.argv[1:]
    if cmd and cmd[0] in ("-h", "--help"):
        print("usage: cpu-time-launcher.py COMMAND [ARG...]\n\n" + __doc__.strip())
        return 0
    if not cmd:
        sys.exit("cpu-time-launcher: no command (usage: cpu-time-launcher.py COMMAND [ARG...])")
    # A launcher that launches another (ccache) stays in the chain.
    wall = time.monotonic()
    try:
        rc = subprocess.call(cmd)
    except OSError as e:
        sys.exit("cpu-time-launcher: cannot run %s: %s" % (cmd[0], e.strerror or e))
    wall = time.monotonic() - wall
    log = os.environ.get("VEXEL_CPU_LOG")
    if log:
        ru = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = ru.ru_utime + ru.ru_stime
        output = "?"
        if "-o" in cmd:
            i = cmd.index("-o")
            if i + 1 < len(cmd):
                output = cmd[i + 1]
        kind = "compile" if "-c" in cmd else "link"
        try:
            with open(log, "a") as f:
                f.write(f"{kind}\t{cpu:.3f}\t{wall:.3f}\t{output}\t{os.getcwd()}\n")
        except OSError as e:
            print("cpu-time-launcher: cannot log to %s: %s" % (log, e.strerror or e), file=sys.stderr)
    return rc


if __name__ == "__main__":
    sys.exit(main())
