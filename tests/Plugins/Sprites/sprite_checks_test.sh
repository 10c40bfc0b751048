#!/usr/bin/env bash
# Runs each sprite check folder in the player, headless on the fixed clock:
# every check component must log "N passed, 0 failed", nothing may throw,
# and the pictures must equal the reviewed golden images in the source folder.
# usage: sprite_checks_test.sh <vexel-player> <built folders> <source folder>
set -uo pipefail
player=$1 built=$2 source=$3
status=0
fail() { echo "FAILED: $*"; status=1; }

# <folder> <frames> <check components...>: the last frame's picture is
# compared when the folder has a golden image ("-" before the frames: none).
check() {
  local picture=1
  [ "$1" = "-" ] && { picture=0; shift; }
  local folder=$1 frames=$2; shift 2
  local out="$built/$folder.out"
  rm -rf "$out" && mkdir -p "$out"
  local log
  log=$(cd "$out" && "$player" --headless --data "$built/$folder" --fixed-step 0.016666667 --frames "$frames" \
        --screenshot "$out/last.png" 2>&1)
  local rc=$?
  echo "$log" > "$out/player.log"
  [ $rc -eq 0 ] || { fail "$folder: the player ended with status $rc"; echo "$log" | tail -20; return; }
  for component in "$@"; do
    grep -Eq "^$component: [0-9]+ passed, 0 failed$" <<<"$log" || fail "$folder: $component did not pass"
  done
  # Exceptions a check provokes on purpose say "(expected)".
  local bad
  bad=$(grep -n "CHECK FAILED\|Exception" <<<"$log" | grep -v "(expected)")
  if [ -n "$bad" ]; then
    fail "$folder: failures or exceptions in the log"
    echo "$bad" | head -40
  fi
  grep -E "passed, [0-9]+ failed" <<<"$log"
  local golden="$source/Golden/$folder.png"
  if [ $picture -eq 0 ]; then
    :
  elif [ ! -f "$golden" ]; then
    fail "$folder: no golden image $golden (this run's picture: $out/last.png)"
  elif ! cmp -s "$golden" "$out/last.png"; then
    fail "$folder: the picture differs from $golden (see $out/last.png)"
  fi
}

check RootChecks 3 RootChecks
check - AnimChecks 18 AnimChecks
check - FontChecks 14 FontChecks
exit $status
