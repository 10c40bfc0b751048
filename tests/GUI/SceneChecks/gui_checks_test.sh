#!/usr/bin/env bash
# Runs each GUI check folder in the player, headless on the fixed clock with
# its input script: every check component must log "N passed, 0 failed",
# nothing may throw, and the last picture must equal the reviewed golden
# image in the source folder.
# usage: gui_checks_test.sh <vexel-player> <built folders> <source folder>
set -uo pipefail
player=$1 built=$2 source=$3
status=0
fail() { echo "FAILED: $*"; status=1; }

# <folder> <frames> <check components...>
check() {
  local folder=$1 frames=$2; shift 2
  local out="$built/$folder.out"
  rm -rf "$out" && mkdir -p "$out"
  local input=()
  [ -f "$source/$folder/input.txt" ] && input=(--input-script "$source/$folder/input.txt")
  local log
  # The player's preferences go to a data home of the check's own.
  mkdir -p "$out/data-home"
  log=$(cd "$out" && XDG_DATA_HOME="$out/data-home" XDG_CACHE_HOME="$out/cache-home" "$player" --headless --size 480x320 --data "$built/$folder" --fixed-step 0.016666667 --frames "$frames" \
        "${input[@]}" --screenshot "$out/last.png" 2>&1)
  local rc=$?
  echo "$log" > "$out/player.log"
  [ $rc -eq 0 ] || { fail "$folder: the player ended with status $rc"; echo "$log" | tail -20; return; }
  for component in "$@"; do
    grep -Eq "^$component: [0-9]+ passed, 0 failed$" <<<"$log" || fail "$folder: $component did not pass"
  done
  local bad
  bad=$(grep -n "CHECK FAILED\|Exception" <<<"$log")
  if [ -n "$bad" ]; then
    fail "$folder: failures or exceptions in the log"
    sed -n '1,40p' <<<"$bad"
  fi
  grep -E "passed, [0-9]+ failed" <<<"$log"
  local golden="$source/Golden/$folder.png"
  if [ ! -f "$golden" ]; then
    fail "$folder: no golden image $golden (this run's picture: $out/last.png)"
  elif ! cmp -s "$golden" "$out/last.png"; then
    fail "$folder: the picture differs from $golden (see $out/last.png)"
  fi
}

check ControlChecks 30 ControlChecks
check WindowChecks 121 WindowChecks
exit $status
