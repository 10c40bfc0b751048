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
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
rm -rf "$scratch" && mkdir -p "$scratch/home"

. "$(dirname "$0")/../Support/start_xvfb.sh"
start_xvfb "$scratch"

(cd "$scratch" && XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" SDL_VIDEODRIVER=x11 timeout 300 "$player" \
  --data "$data" --frames 1000000 --size 480x320) >"$scratch/player.out" 2>&1 &
player_pid=$!

window=$(wait_for_window '^Vexel Racer$' 60)
[ -n "$window" ] || fail "no window titled \"Vexel Racer\" opened: $(cat "$scratch/player.out")"
sleep 1
# Each key held alone for two seconds, then let go for two and a half. The
# player runs on the real clock (no fixed step): the input axis needs a
# third of a second to reach its end and to fall back, however slowly a
# loaded machine draws the frames.
for key in a Left d Right; do
  kill -0 "$player_pid" 2>/dev/null || break
  timeout 5 xdotool windowfocus --sync "$window" >/dev/null 2>&1
  timeout 5 xdotool keydown "$key" >/dev/null 2>&1 || fail "xdotool could not press $key"
  sleep 2
  timeout 5 xdotool keyup "$key" >/dev/null 2>&1
  sleep 2.5
done
wait "$player_pid"
status=$?
player_pid=""
out=$(cat "$scratch/player.out")
[ $status -eq 0 ] || fail "the windowed run ended with status $status: $out"
grep -q "check failed" <<<"$out" && fail "$(grep "check failed" <<<"$out")"
grep -qE "^scene checks SteerKeysCheck: [0-9]+ passed, 0 failed" <<<"$out" || fail "the scene did not finish: $out"
echo "steering keys: A, D and the arrows steer the same in a window"
