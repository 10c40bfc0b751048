#!/bin/sh
# A session played in real time in a window (under Xvfb, no fixed step: each
# frame takes what it takes, about a thirtieth of a second) from the demo's
# input and recorded, then the recording replayed headless: the same last
# screen and the same stored progress, as the recording keeps each frame's
# step and the random seed. The demo's frames are halved for the window's
# rate, so the race is reached, run and saved.
#   realtime_replay_check.sh PLAYER DATA INPUT FRAMES SCRATCH
set -u
player=$1 data=$2 input=$3 frames=$4 scratch=$5
prefs="vexel/Vexel Racer/prefs"
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && stop_xvfb' EXIT
fail() { echo "real-time replay: $*"; exit 1; }
command -v Xvfb >/dev/null || fail "Xvfb is not installed (tools/setup.sh installs it)"
rm -rf "$scratch" && mkdir -p "$scratch"
awk '/^[0-9]/ { $1 = int($1 / 2) + 1 } { print }' "$input" >"$scratch/input.txt"
play() {
  name=$1
  shift
  mkdir -p "$scratch/$name/home" "$scratch/$name/cache"
  XDG_DATA_HOME="$scratch/$name/home" XDG_CACHE_HOME="$scratch/$name/cache" LP_NATIVE_VECTOR_WIDTH=128 timeout 600 \
    "$player" --data "$data" --frames "$frames" --screenshot "$scratch/$name/last.png" --log "$scratch/$name/log.txt" "$@" \
    >"$scratch/$name/player.out" 2>&1 ||
    fail "the $name run exited with $?: $(tail -n 20 "$scratch/$name/player.out")"
}
. "$(dirname "$0")/../Support/start_xvfb.sh"
start_xvfb "$scratch"
SDL_VIDEODRIVER=x11 play live --input-script "$scratch/input.txt" --record-input "$scratch/recorded.txt"
stop_xvfb
grep -q "^seed [0-9][0-9]*$" "$scratch/recorded.txt" || fail "the recording keeps no seed"
[ "$(grep -c '^[0-9]* step ' "$scratch/recorded.txt")" -gt 10 ] || fail "the recording keeps no steps"
# What the session reached depends on how fast the machine drew its frames
# (on a loaded one the clicks may land elsewhere): said, not judged; the
# replay must reach the same whatever it was.
python3 "$(dirname "$0")/demo_prefs.py" "$scratch/live/home/$prefs" >"$scratch/live/prefs.txt" 2>&1
echo "real-time replay: the live session stored $(tr '\n' ' ' <"$scratch/live/prefs.txt")"
play replay --headless --input-script "$scratch/recorded.txt"
status=0
# The same screen, drawn into the window's 16-bit buffer and headless into
# 8 bits a channel (pictures_alike.py says how near is the same).
python3 "$(dirname "$0")/pictures_alike.py" "$scratch/live/last.png" "$scratch/replay/last.png" 16 0.002 ||
  { echo "real-time replay: the last pictures differ ($scratch/live/last.png, $scratch/replay/last.png)"; status=1; }
cmp -s "$scratch/live/home/$prefs" "$scratch/replay/home/$prefs" ||
  { echo "real-time replay: the stored progress differs"; status=1; }
grep "came after the last frame" "$scratch/replay/player.out" && status=1
# What the window told the game (its focus, lost and gained) the replay is
# told at the same frames: the same lifecycle lines, in the same order.
grep '^->' "$scratch/live/log.txt" >"$scratch/live/lifecycle.txt"
grep '^->' "$scratch/replay/log.txt" >"$scratch/replay/lifecycle.txt"
cmp -s "$scratch/live/lifecycle.txt" "$scratch/replay/lifecycle.txt" ||
  { echo "real-time replay: the game's lifecycle differs: $(diff "$scratch/live/lifecycle.txt" "$scratch/replay/lifecycle.txt" | tr '\n' ' ')"; status=1; }
[ $status -eq 0 ] && echo "real-time replay: passed"
exit $status
