#!/usr/bin/env python3
# Every test ctest runs has data and cache homes and a runtime folder of its
# own (XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR in its environment,
# below the build folder), so that no test and no program it starts touches
# the user's files or leaves folders in /tmp.
#   test_homes_check.py CTEST BUILD_DIR
import json
import subprocess
import sys

ctest, build = sys.argv[1], sys.argv[2]
listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
tests = json.loads(listing.stdout)["tests"]
bad = []
for test in tests:
    env = {}
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            for entry in prop["value"]:
                key, _, value = entry.partition("=")
                env[key] = value
    for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        if not env.get(key, "").startswith(build):
            bad.append("%s: %s is %s" % (test["name"], key, env.get(key, "not set")))
if not tests:
    print("no tests listed")
    sys.exit(1)
for line in bad[:20]:
    print(line)
if bad:
    print("%d of %d tests lack a home of their own" % (len(set(line.split(": ")[0] for line in bad)), len(tests)))
    sys.exit(1)
print("all %d tests have data and cache homes and runtime folders of their own" % len(tests))
