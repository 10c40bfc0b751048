#!/usr/bin/env bash
# Sets up, builds and runs every test: the whole suite, then the engine core,
# the script-side test programs and the player's checks again under
# AddressSanitizer + UndefinedBehaviorSanitizer. Each phase's
# time is printed as it ends ("== test.sh: <phase> <seconds> s"), which is
# what tools/ci-time.sh reports. A build that prints a compiler warning
# (C++ or C#) fails the run once the tests have run: the build prints none,
# so a new one is not lost among old ones.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
warned=()
# The two trees take some 13 GB (the default one about 3): a run on a disk
# with less free space fails part-way, and when the log itself is on that
# disk, dies of a broken pipe in the middle of a line. It is said at the start
# (a warning: the trees of an earlier run are counted as space a run reuses),
# and again as the last line of a run that fails on a nearly full disk.
need_gb=14
[ "${VEXEL_SKIP_ASAN:-0}" != "1" ] || need_gb=4
mkdir -p build
free_mb() { df -Pm build | awk 'NR == 2 { print $4 }'; }
disk_full_note() {
  local status=$? free
  free=$(free_mb 2>/dev/null) || return 0
  if [ "$status" -ne 0 ] && [ "$free" -lt 1024 ]; then
    # Said on standard error when standard output is a pipe that broke.
    trap '' PIPE
    local line="== test.sh: FAILED (status $status) with the build's disk full: $free MB free, and a run needs about $need_gb GB"
    echo "$line" 2>/dev/null || echo "$line" >&2 || true
  fi
}
# (bash runs no EXIT trap when a signal kills it: a broken pipe exits through one)
trap 'exit 141' PIPE
build_log=$(mktemp) warnings=$(mktemp)
trap 'disk_full_note; rm -f "$build_log" "$warnings"' EXIT

# keep_warnings PRESET LOG: keeps the warnings a build printed (a unit
# compiled again, or replayed from the compiler cache, prints its own anew).
keep_warnings() {
  local count
  count=$(grep -cE 'warning( CS[0-9]+)?:' "$2" || true)
  if [ "$count" -gt 0 ]; then
    warned+=("the $1 build printed $count warnings")
    grep -E 'warning( CS[0-9]+)?:' "$2" >>"$warnings"
  fi
}

# build PRESET: builds the preset and keeps its warnings.
build() {
  cmake --build --preset "$1" -j "$jobs" 2>&1 | tee "$build_log"
  keep_warnings "$1" "$build_log"
}

have_mb=$(( $(free_mb) + $(du -sm build | cut -f1) ))
if [ "$have_mb" -lt $((need_gb * 1024)) ]; then
  echo "== test.sh: warning: the build's disk has $((have_mb / 1024)) GB free (counting build/), and a run needs about $need_gb GB"
fi

phase_start=$SECONDS
phase_done() {
  echo "== test.sh: $1 $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

tools/setup.sh
phase_done "setup"

cmake --preset default >/dev/null
build default
phase_done "default-build"

# The sanitizer tree is built while the suite runs, in the idle scheduling
# class: it takes only the processor time the tests leave (they wait on
# windows, servers and child programs), and a test that wakes takes its
# processor back at once.
asan_pid=""
if [ "${VEXEL_SKIP_ASAN:-0}" != "1" ]; then
  # The scenes' data are built by the default tree's data builder (the same
  # data, in a quarter of the time; cmake/SceneCheck.cmake says what stays
  # with the sanitized one).
  cmake --preset asan -DVEXEL_SCENE_DATA_BUILDER="$PWD/build/default/Tools/DataBuilder/vexel-data" >/dev/null
  asan_log=$(mktemp)
  trap 'disk_full_note; rm -f "$build_log" "$warnings" "$asan_log"; [ -z "$asan_pid" ] || kill -- -"$asan_pid" 2>/dev/null || true' EXIT
  idle=(chrt --idle 0)
  "${idle[@]}" true 2>/dev/null || idle=(nice -n 19)
  set -m
  "${idle[@]}" cmake --build --preset asan -j "$jobs" >"$asan_log" 2>&1 &
  asan_pid=$!
  set +m
fi

ctest --preset default -j "$jobs"
phase_done "default-tests"

if [ -n "$asan_pid" ]; then
  asan_status=0
  wait "$asan_pid" || asan_status=$?
  asan_pid=""
  cat "$asan_log"
  keep_warnings asan "$asan_log"
  [ "$asan_status" -eq 0 ] || { echo "== test.sh: the asan build failed (status $asan_status)"; exit "$asan_status"; }
  phase_done "asan-build (the part left after the suite)"
  ctest --preset asan -j "$jobs"
  phase_done "asan-tests"
fi
echo "== test.sh: total $SECONDS s"
if [ ${#warned[@]} -gt 0 ]; then
  printf '== test.sh: FAILED: %s, and must print none\n' "${warned[@]}"
  head -n 20 "$warnings"
  exit 1
fi
