#!/usr/bin/env bash
# The whole seeded sequence sweep over the tweens and the kit's animations:
# the scene check TweenSequences (built by the default build) run headless
# on seeds FIRST .. FIRST+COUNT-1, STEPS frames of calls each. A failing seed
# is named in the output with the line that replays it alone.
# usage: tools/tween_sequences.sh [--build DIR] [--seed FIRST] [--count N] [--steps N] [--trace]
set -euo pipefail
build=build/default first=1 count=200 steps=400 trace=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seed) first=$2; count=1; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --steps) steps=$2; shift 2 ;;
    --trace) trace=1; shift ;;
    -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "tween_sequences.sh: unknown argument $1"; exit 2 ;;
  esac
done
data="$build/tests/Plugins/Tween/scenes/TweenSequences/Data"
player="$build/vexel-player"
[ -f "$data/mainData" ] || { echo "tween_sequences.sh: no $data/mainData: build the default preset first"; exit 2; }
data=$(realpath "$data") player=$(realpath "$player")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data-home" "$scratch/cache-home"
# Each seed: its frames of calls, the settling frames (more where tweens
# wait their turn) and a few more.
frames=$((count * (steps + 120) + 400))
out="$scratch/player.out"
(cd "$scratch" && LP_NATIVE_VECTOR_WIDTH=128 XDG_DATA_HOME="$scratch/data-home" XDG_CACHE_HOME="$scratch/cache-home" \
  VEXEL_SEQUENCE_SEEDS="$first:$count" VEXEL_SEQUENCE_STEPS="$steps" VEXEL_SWEEP_TRACE="$trace" \
  "$player" --headless --fixed-step 0.016666667 --frames "$frames" --data "$data") >"$out" 2>&1 || status=$?
grep -E '^(check failed|tween sequences|sequence [0-9]+/)' "$out" | sed -E 's/ \(Filename:.*//' || true
grep -E '^scene checks ' "$out" | sed -E 's/ \(Filename:.*//' || true
if [ "${status:-0}" -ne 0 ]; then
  echo "the player ended with status $status (the last lines of its output follow)"
  tail -n 20 "$out"
  exit 1
fi
grep -qE '^scene checks TweenSequencesCheck: [0-9]+ passed, 0 failed' "$out"
