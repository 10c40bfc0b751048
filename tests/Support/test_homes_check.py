#!/usr/bin/env python3
# Every test ctest runs has data and cache homes of its own (XDG_DATA_HOME
# and XDG_CACHE_HOME in its environment, below the build folder), so that no
# test and no program it starts touches the user's files.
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
    for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME"):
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
print("all %d tests have data and cache homes of their own" % len(tests))
