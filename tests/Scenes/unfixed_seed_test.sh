#!/usr/bin/env bash
# Without a fixed step the scripts' generator is seeded from the calendar:
# two runs of the smoke scene a second apart draw other numbers.
# usage: unfixed_seed_test.sh <vexel-player> <smoke data folder> <scratch>
set -uo pipefail
player=$1 data=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch"
# Each run keeps its preferences in a data home of its own, never the user's.
draw() {
  rm -rf "$scratch/data-home" && mkdir -p "$scratch/data-home"
  (cd "$scratch" && LP_NATIVE_VECTOR_WIDTH=128 XDG_DATA_HOME="$scratch/data-home" XDG_CACHE_HOME="$scratch/cache-home" "$player" --headless --data "$data" --frames 3 2>&1) | grep '^smoke: random fraction'
}
first=$(draw)
sleep 1.1
second=$(draw)
[ -n "$first" ] || { echo "FAILED: the smoke scene drew no numbers"; exit 1; }
[ "$first" != "$second" ] || { echo "FAILED: two runs a second apart drew the same numbers:"; echo "$first"; exit 1; }
echo "two runs drew other numbers"
