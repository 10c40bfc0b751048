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
    if not cmd:
        sys.exit("cpu-time-launcher: no command")
    # A launcher that launches another (ccache) stays in the chain.
    wall = time.monotonic()
    rc = subprocess.call(cmd)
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
        with open(log, "a") as f:
            f.write(f"{kind}\t{cpu:.3f}\t{wall:.3f}\t{output}\t{os.getcwd()}\n")
    sys.exit(rc)


if __name__ == "__main__":
    main()
