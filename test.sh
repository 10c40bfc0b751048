#!/usr/bin/env bash
# Sets up, builds and runs every test: the whole suite, then the engine core,
# the script-side test programs and the player's checks again under
# AddressSanitizer + UndefinedBehaviorSanitizer. Each phase's
# time is printed as it ends ("== test.sh: <phase> <seconds> s"), which is
# what tools/ci-time.sh reports.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

phase_start=$SECONDS
phase_done() {
  echo "== test.sh: $1 $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

tools/setup.sh
phase_done "setup"

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
phase_done "default-build"
ctest --preset default -j "$jobs"
phase_done "default-tests"

if [ "${VEXEL_SKIP_ASAN:-0}" != "1" ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  phase_done "asan-build"
  ctest --preset asan -j "$jobs"
  phase_done "asan-tests"
fi
echo "== test.sh: total $SECONDS s"
