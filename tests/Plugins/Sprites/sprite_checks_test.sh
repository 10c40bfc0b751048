#!/usr/bin/env bash
# Runs each sprite check folder in the player, headless on the fixed clock:
# every check component must log "N passed, 0 failed", nothing may throw,
# and the pictures must equal the reviewed golden images in the source folder.
# usage: sprite_checks_test.sh <vexel-player> <built folders> <source folder>
set -uo pipefail
player=$1 built=$2 source=$3
status=0
fail() { echo "FAILED: $*"; status=1; }

# [-|@N] <folder> <frames> <check components...>: the last frame's picture
# is compared with Golden/<folder>.png; "-" compares none; "@N" compares
# every N-th frame with Golden/<folder>-<frame>.png instead.
check() {
  local picture=1 every=0
  [ "$1" = "-" ] && { picture=0; shift; }
  [ "${1:0:1}" = "@" ] && { every=${1:1}; picture=0; shift; }
  local folder=$1 frames=$2; shift 2
  local out="$built/$folder.out"
  rm -rf "$out" && mkdir -p "$out"
  local log
  local shots=(--screenshot "$out/last.png")
  [ "$every" -gt 0 ] && shots=(--screenshot-every "$every" "$out/frames")
  # The player's preferences go to a data home of the check's own.
  mkdir -p "$out/data-home"
  log=$(cd "$out" && XDG_DATA_HOME="$out/data-home" XDG_CACHE_HOME="$out/cache-home" "$player" --headless --size 480x320 --data "$built/$folder" --fixed-step 0.016666667 --frames "$frames" "${shots[@]}" 2>&1)
  local rc=$?
  echo "$log" > "$out/player.log"
  [ $rc -eq 0 ] || { fail "$folder: the player ended with status $rc"; echo "$log" | tail -20; return; }
  local expected=0 line
  for component in "$@"; do
    line=$(grep -E "^$component: [0-9]+ passed, 0 failed, [0-9]+ expected errors$" <<<"$log")
    if [ -z "$line" ]; then
      fail "$folder: $component did not pass"
    else
      expected=$((expected + $(sed -E 's/.* ([0-9]+) expected errors$/\1/' <<<"$line")))
    fi
  done
  # The player's own count of what was logged (from process start) must be
  # what the checks provoked on purpose, no more and no less.
  local tally
  tally=$(grep -E '^log: [0-9]+ errors, [0-9]+ exceptions$' <<<"$log" | tail -n 1)
  if [ -z "$tally" ]; then
    fail "$folder: the player printed no \"log: N errors, N exceptions\" line"
  else
    local errors exceptions
    errors=$(sed -E 's/^log: ([0-9]+) errors.*/\1/' <<<"$tally")
    exceptions=$(sed -E 's/.* ([0-9]+) exceptions$/\1/' <<<"$tally")
    if [ $((errors + exceptions)) -ne "$expected" ]; then
      fail "$folder: the player logged $errors errors and $exceptions exceptions, the checks expected $expected"
      grep -n "Error\|error" <<<"$log" | sed -n '1,20p'
    fi
  fi
  # Exceptions a check provokes on purpose say "(expected)".
  local bad
  bad=$(grep -n "CHECK FAILED\|Exception" <<<"$log" | grep -v "(expected)")
  if [ -n "$bad" ]; then
    fail "$folder: failures or exceptions in the log"
    sed -n '1,40p' <<<"$bad"
  fi
  grep -E "passed, [0-9]+ failed|^log: " <<<"$log"
  if [ "$every" -gt 0 ]; then
    local f
    for ((f = every; f <= frames; f += every)); do
      local name golden
      name=$(printf "%05d" $f)
      golden="$source/Golden/$folder-$name.png"
      if [ ! -f "$golden" ]; then
        fail "$folder: no golden image $golden (this run's picture: $out/frames/frame$name.png)"
      elif ! cmp -s "$golden" "$out/frames/frame$name.png"; then
        fail "$folder: frame $f differs from $golden (see $out/frames/frame$name.png)"
      fi
    done
  fi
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
check - AnimChecks 23 AnimChecks
check - FontChecks 14 FontChecks
check @30 TextChecks 60 TextChecks
check @20 KitChecks 60 ManagerChecks PlaybackChecks
exit $status
