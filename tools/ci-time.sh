#!/usr/bin/env bash
# Times a cold CI run of a commit (HEAD unless named): clones it into a
# temporary folder and runs .ci/run there with ccache off, pinned to two cores
# as CI's smallest machine has, then prints each phase of ./test.sh, the
# wall-clock total, and for each build tree the sum of ninja's step times
# (halved, the build's time on two cores; on a busy machine every step takes
# longer, so use --cpu there). Run it when you add test programs or heavy
# sources.
#
#   tools/ci-time.sh [--cores LIST] [--cpu] [--keep] [COMMIT]
#
#   --cores LIST  the cores to pin the run to (taskset; default 0,1)
#   --cpu         also log every compile's and link's processor time
#                 (tools/cpu-time-launcher.py) and sum them; a figure that
#                 holds on a loaded machine
#   --keep        keep the clone and its build trees
set -euo pipefail

cores=0,1
cpu=0
keep=0
commit=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --cpu) cpu=1; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) echo "usage: tools/ci-time.sh [--cores LIST] [--cpu] [--keep] [COMMIT]"; sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) commit=$1; shift ;;
  esac
done

repo=$(git rev-parse --show-toplevel)
sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vexel-ci-time.XXXXXX")
# Open to others as CI's clone is: the suite runs the player as another user
# where it tests a process limit (root is not held to one), and mktemp's
# folder is closed to everyone else.
chmod 755 "$work"
# The clone and its two trees take some 14 GB: they go however the run ends,
# a signal included (bash runs no EXIT trap when a signal kills it, so each
# signal exits through one), and the run is stopped first so that nothing
# writes into the folder being removed.
run_pid=""
clean_up() {
  if [ -n "$run_pid" ]; then
    kill -TERM -- -"$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
    run_pid=""
  fi
  if [ "$keep" = 0 ]; then
    rm -rf "$work"
  fi
}
trap clean_up EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
git clone -q --no-checkout "$repo" "$work/src"
git -C "$work/src" checkout -q --detach "$sha"

tools="$repo/tools"
env_extra=(CCACHE_DISABLE=1)
if [ "$cpu" = 1 ]; then
  # The build finds "ccache" first in PATH: a stand-in that runs each compile
  # through the launcher, so that older commits are measured the same way.
  mkdir -p "$work/bin"
  printf '#!/bin/sh\nexec python3 %q "$@"\n' "$tools/cpu-time-launcher.py" >"$work/bin/ccache"
  chmod +x "$work/bin/ccache"
  env_extra+=(PATH="$work/bin:$PATH" VEXEL_CPU_LOG="$work/steps.tsv"
              CMAKE_C_LINKER_LAUNCHER="$tools/cpu-time-launcher.py"
              CMAKE_CXX_LINKER_LAUNCHER="$tools/cpu-time-launcher.py")
fi

echo "ci-time: ${sha:0:12} in $work on cores $cores; log $work/ci.log"
start=$(date +%s)
set +e
# In a process group of its own (so the clean-up stops all of it), and in the
# background: bash runs a trap only once the foreground command has ended.
set -m
(cd "$work/src" && exec env "${env_extra[@]}" taskset -c "$cores" bash .ci/run) </dev/null >"$work/ci.log" 2>&1 &
run_pid=$!
set +m
wait "$run_pid"
status=$?
run_pid=""
set -e
wall=$(( $(date +%s) - start ))

echo
echo "== phases (./test.sh)"
grep -E '^== test.sh: ' "$work/ci.log" | sed 's/^== test.sh: /  /' || echo "  (none reported)"
printf '  whole .ci/run  %d min %02d s  (exit %d)\n' $((wall / 60)) $((wall % 60)) "$status"
grep -E "tests passed, [0-9]+ tests? failed out of" "$work/ci.log" | sed 's/^/  /' || true

echo
echo "== ninja step times (sum / 2 = estimate on two cores)"
for tree in default asan; do
  if [ -f "$work/src/build/$tree/.ninja_log" ]; then
    python3 "$tools/ninja-log-summary.py" "$work/src/build/$tree" --top 5
  fi
done

if [ "$cpu" = 1 ] && [ -f "$work/steps.tsv" ]; then
  echo
  echo "== processor time of compiles and links (sum / 2 = estimate on two cores)"
  awk -F'\t' '{ t = $5; sub(/.*\//, "", t); k = t " " $1; s[k] += $2; n[k]++ }
       END { for (k in s) printf "  %-16s %5d steps %9.1f s\n", k, n[k], s[k] }' "$work/steps.tsv" | sort
fi

if [ "$status" != 0 ]; then
  echo
  echo "ci-time: .ci/run failed (exit $status); the end of its log:"
  tail -30 "$work/ci.log"
  # The log outlives the clone: a failure's own output is above the
  # summaries' tail, and the clone's folder goes at the exit.
  kept=$(mktemp "${TMPDIR:-/tmp}/vexel-ci-time-failed.XXXXXX.log")
  cp "$work/ci.log" "$kept" && echo "ci-time: the whole log is kept in $kept"
  # A full disk cuts the log (its last line is then no reason), and the
  # run, unable to write it, ends of a broken pipe (status 141).
  free=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
  if [ "$free" -lt 1024 ]; then
    echo "ci-time: the disk of $work has $free MB free: the run most likely failed for want of space (the two trees take some 13 GB)"
  fi
fi
exit "$status"
