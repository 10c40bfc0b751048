#!/usr/bin/env bash
# The whole seeded sequence sweep over the tweens and the kit's animations:
# the scene check TweenSequences (built by the default build) run headless
# on seeds FIRST .. FIRST+COUNT-1, STEPS frames of calls each. Each seed runs
# in a player of its own, from the clock's start, as its replay does: the
# engine's and the kit's clocks are floats that lose precision as they grow,
# so a seed run after others can end a wait or a sprite's frame a frame
# apart and make other calls. Each seed prints its count of calls and the
# hash of its calls ("sequence SEED/end: ..."), which its replay prints alike;
# the last seed is run again at the end and must print the same. A failing
# seed is named in the output with the line that replays it alone.
# usage: tools/tween_sequences.sh [--build DIR] [--seed FIRST] [--count N] [--steps N] [--jobs N] [--trace]
set -euo pipefail
build=build/default first=1 count=200 steps=400 jobs=3 trace=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seed) first=$2; count=1; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --steps) steps=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --trace) trace=1; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "tween_sequences.sh: unknown argument $1"; exit 2 ;;
  esac
done
data="$build/tests/Plugins/Tween/scenes/TweenSequences/Data"
player="$build/vexel-player"
[ -f "$data/mainData" ] || { echo "tween_sequences.sh: no $data/mainData: build the default preset first"; exit 2; }
[ "$jobs" -ge 1 ] 2>/dev/null || { echo "tween_sequences.sh: --jobs takes a number from 1"; exit 2; }
data=$(realpath "$data") player=$(realpath "$player")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The kit's fixed cases, the seed's frames of calls, the settling frames
# (more where tweens wait their turn) and a few more.
frames=$((steps + 900))

run_seed() {
  local seed=$1 dir="$scratch/$1"
  mkdir -p "$dir/data-home" "$dir/cache-home"
  local status=0
  (cd "$dir" && LP_NATIVE_VECTOR_WIDTH=128 XDG_DATA_HOME="$dir/data-home" XDG_CACHE_HOME="$dir/cache-home" \
    VEXEL_SEQUENCE_SEEDS="$seed:1" VEXEL_SEQUENCE_STEPS="$steps" VEXEL_SWEEP_TRACE="$trace" \
    "$player" --headless --fixed-step 0.016666667 --frames "$frames" --data "$data") >"$dir/player.out" 2>&1 || status=$?
  echo "$status" >"$dir/status"
}

running=0
for ((seed = first; seed < first + count; seed++)); do
  run_seed "$seed" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0 calls=0
for ((seed = first; seed < first + count; seed++)); do
  dir="$scratch/$seed" out="$scratch/$seed/player.out"
  grep -E '^(check failed|tween sequences: replay|sequence [0-9]+/)' "$out" | sed -E 's/ \(Filename:.*//' || true
  status=$(cat "$dir/status" 2>/dev/null || echo "none")
  if [ "$status" != 0 ]; then
    echo "seed $seed: the player ended with status $status (the last lines of its output follow)"
    tail -n 20 "$out"
    failed=$((failed + 1))
  elif ! grep -qE '^scene checks TweenSequencesCheck: [0-9]+ passed, 0 failed' "$out" || ! grep -qE "^sequence $seed/end: " "$out"; then
    grep -E '^scene checks ' "$out" | sed -E 's/ \(Filename:.*//' || echo "seed $seed: the check logged no summary"
    failed=$((failed + 1))
  fi
  n=$(sed -nE "s/^sequence $seed\/end: [0-9]+ frames, ([0-9]+) calls.*/\1/p" "$out" | sed -n 1p)
  calls=$((calls + ${n:-0}))
done
# The replay line must replay: the last seed again, alone, must make the
# same calls.
last=$((first + count - 1))
mv "$scratch/$last" "$scratch/$last.first"
run_seed "$last"
was=$(grep -E "^sequence $last/end: " "$scratch/$last.first/player.out" | sed -E 's/ \(Filename:.*//' | sed -n 1p)
again=$(grep -E "^sequence $last/end: " "$scratch/$last/player.out" | sed -E 's/ \(Filename:.*//' | sed -n 1p)
if [ -z "$was" ] || [ "$was" != "$again" ]; then
  echo "seed $last does not replay: \"$was\" the first time, \"$again\" replayed"
  failed=$((failed + 1))
fi
echo "tween sequences: $count seeds, $((count * steps)) frames, $calls calls, $failed seeds failed"
[ "$failed" -eq 0 ]
