#!/usr/bin/env python3
"""The sweeps' input scripts keep every event, those of frame 1 too (the
straight tilt of the way to a race is one), each after its frame's step.

  sweep_script_test.py ROOT
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[1], "tests", "Support"))
import sweep_harness  # noqa: E402

events = [(1, "tilt 0 0 -1"), (2, "mouse-down 1 2 0"), (3, "quit")]
with tempfile.TemporaryDirectory() as scratch:
    path = os.path.join(scratch, "input.txt")
    sweep_harness.write_script(path, events, [0.02, 0.02, 0.02, 0.05], 3)
    lines = open(path).read().splitlines()
want = ["seed 1", "1 step 0.02", "1 tilt 0 0 -1", "2 mouse-down 1 2 0", "3 step 0.050000000000000003", "3 quit"]
if lines != want:
    print("FAILED: the script reads %r, not %r" % (lines, want))
    sys.exit(1)
print("sweep script: every event kept")
