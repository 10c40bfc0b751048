#!/usr/bin/env bash
# The steering keys in a window: the steering scene check runs in a player
# window under Xvfb, where the window's own tilt source delivers samples,
# and xdotool holds A, the left arrow, D and the right arrow one after the
# other. Each must steer fully to its side, the same for both pairs. The
# window is titled with the game's name from its player settings.
# usage: steer_keys_window_test.sh <vexel-player> <scene data> <scratch>
set -uo pipefail
player=$1 data=$2 scratch=$3
xvfb_pid="" player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && stop_xvfb
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
rm -rf "$scratch" && mkdir -p "$scratch/home"

. "$(dirname "$0")/../Support/start_xvfb.sh"
start_xvfb "$scratch"

(cd "$scratch" && exec env XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" SDL_VIDEODRIVER=x11 timeout 300 "$player" \
  --data "$data" --frames 1000000 --size 480x320 --log "$scratch/player.log") >"$scratch/player.out" 2>&1 &
player_pid=$!

# Waits until the player has printed LINE, or gives up after SECONDS (only
# a player that never gets there meets that bound).
# usage: wait_for_line LINE SECONDS
wait_for_line() {
  local deadline=$((SECONDS + $2))
  until grep -qxF "$1" "$scratch/player.out"; do
    kill -0 "$player_pid" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

window=$(wait_for_window '^Vexel Racer$' 60)
[ -n "$window" ] || fail "no window titled \"Vexel Racer\" opened: $(cat "$scratch/player.out")"
wait_for_line "scene check started: SteerKeysCheck" 60 || fail "the steering check did not start: $(cat "$scratch/player.out")"
# Each key is held until the check has seen it steer fully, and let go of
# until the steering is back at rest: the axis ramps in the game's time,
# which a loaded machine gives out in frames of up to seconds, and a key is
# seen only by the frames drawn while it is held. A hold of fixed length
# that fits in one or two such frames steered only part of the way: the
# frame after a gap reads the key already let go of, and the gap's time is
# lost to the hold.
stretch=0
for key in a Left d Right; do
  stretch=$((stretch + 1))
  timeout 5 xdotool windowfocus --sync "$window" >/dev/null 2>&1
  timeout 5 xdotool keydown "$key" >/dev/null 2>&1 || fail "xdotool could not press $key"
  wait_for_line "steering stretch $stretch began" 60 || fail "the game did not see $key held: $(cat "$scratch/player.out")"
  wait_for_line "steering stretch $stretch at its side" 60 || fail "$key held for a minute did not steer fully: $(cat "$scratch/player.out")"
  timeout 5 xdotool keyup "$key" >/dev/null 2>&1
  wait_for_line "steering stretch $stretch ended" 60 || fail "the steering did not come back to rest after $key: $(cat "$scratch/player.out")"
done
wait "$player_pid"
status=$?
player_pid=""
out=$(cat "$scratch/player.out")
[ $status -eq 0 ] || fail "the windowed run ended with status $status: $out"
grep -q "check failed" <<<"$out" && fail "$(grep "check failed" <<<"$out")"
grep -qE "^scene checks SteerKeysCheck: [0-9]+ passed, 0 failed" <<<"$out" || fail "the scene did not finish: $out"
echo "steering keys: A, D and the arrows steer the same in a window"
