#!/bin/sh
# A session played in real time (no fixed step: each frame takes what it
# takes) from the demo's input and recorded, then the recording replayed
# headless: the same last picture and the same stored progress, as the
# recording keeps each frame's step and the random seed.
#   realtime_replay_check.sh PLAYER DATA INPUT FRAMES SCRATCH
set -u
player=$1 data=$2 input=$3 frames=$4 scratch=$5
prefs="vexel/Vexel Racer/prefs"
rm -rf "$scratch" && mkdir -p "$scratch"
play() {
  name=$1
  shift
  mkdir -p "$scratch/$name/home" "$scratch/$name/cache"
  XDG_DATA_HOME="$scratch/$name/home" XDG_CACHE_HOME="$scratch/$name/cache" LP_NATIVE_VECTOR_WIDTH=128 timeout 600 \
    "$player" --data "$data" --headless --frames "$frames" --screenshot "$scratch/$name/last.png" "$@" >"$scratch/$name/player.out" 2>&1 ||
    { echo "real-time replay: the $name run exited with $?: $(tail -n 20 "$scratch/$name/player.out")"; exit 1; }
}
play live --input-script "$input" --record-input "$scratch/recorded.txt"
grep -q "^seed [0-9][0-9]*$" "$scratch/recorded.txt" || { echo "real-time replay: the recording keeps no seed"; exit 1; }
[ "$(grep -c '^[0-9]* step ' "$scratch/recorded.txt")" -gt 10 ] || { echo "real-time replay: the recording keeps no steps"; exit 1; }
play replay --input-script "$scratch/recorded.txt"
fail=0
cmp -s "$scratch/live/last.png" "$scratch/replay/last.png" ||
  { echo "real-time replay: the last pictures differ ($scratch/live/last.png, $scratch/replay/last.png)"; fail=1; }
cmp -s "$scratch/live/home/$prefs" "$scratch/replay/home/$prefs" ||
  { echo "real-time replay: the stored progress differs"; fail=1; }
grep -q "came after the last frame" "$scratch/replay/player.out" &&
  { echo "real-time replay: $(grep "came after the last frame" "$scratch/replay/player.out")"; fail=1; }
[ $fail -eq 0 ] && echo "real-time replay: passed"
exit $fail
