#!/usr/bin/env bash
# Records the game's demo input: the game plays in a window under Xvfb on
# fresh preferences, xdotool drives it along the plan below and the player
# records what the window received; the recording, trimmed to the presses,
# releases and keys, becomes tests/Game/demo.input. Run from the project
# folder after a build:
#   tools/record_demo.sh [build/default]
# Review the replay's pictures (tests/Game/demo_check.sh redraws them with
# REDRAW=1) before committing both.
set -uo pipefail
case ${1:-} in
  -h|--help) echo "usage: tools/record_demo.sh [BUILD]"; sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "record_demo: unknown option $1 (usage: tools/record_demo.sh [BUILD])" >&2; exit 2 ;;
esac
build=${1:-build/default}
root=$(cd "$(dirname "$0")/.." && pwd)
player="$build/vexel-player"
scratch=$(mktemp -d)
player_pid=""
. "$root/tests/Support/start_xvfb.sh"
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "record_demo: $*" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
[ -x "$player" ] || fail "no player at $player (build first)"

# The plan, by the frame the game should be at (60 frames a second of game
# time): RACE on the title screen, vehicle 1 clicked on the turntable and
# its PLAY, a tap on each of the three tutorial pages once its hint shows,
# the left arrow held in the race until the vehicle hits a wall, MENU on the
# results screen.
frames=2400
plan() {
  at 220 click 160 218
  at 300 click 232 212
  at 360 click 160 398
  at 640 click 160 240
  at 880 click 160 240
  at 1050 click 160 240
  at 1300 keydown Left
  at 1460 keyup Left
  at 1850 click 160 418
}

# A screen as tall as the window (the harness's default screen is not).
start_xvfb "$scratch" -screen 0 640x960x24

# Every 10th frame's picture tells the driver how far the game is: the
# window runs at its own pace, the game clock by the fixed step.
mkdir -p "$scratch/home"
XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" SDL_VIDEODRIVER=x11 LP_NATIVE_VECTOR_WIDTH=128 timeout 600 "$player" \
  --data "$build/Data" --fixed-step 0.016666667 --frames $frames --record-input "$scratch/recorded.txt" \
  --screenshot-every 10 "$scratch/shots" >"$scratch/player.out" 2>&1 &
player_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vexel' | sed -n 1p)
[ -n "$window" ] || fail "the player's window did not appear: $(cat "$scratch/player.out")"
xdotool windowfocus --sync "$window" >/dev/null

x() { timeout 20 xdotool "$@" >/dev/null || fail "xdotool $* did not succeed"; }
at() {
  local frame=$1 shot
  shift
  shot=$(printf "%s/shots/frame%05d.png" "$scratch" $(( (frame + 9) / 10 * 10 )))
  while [ ! -e "$shot" ]; do
    kill -0 "$player_pid" 2>/dev/null || fail "the player ended before frame $frame: $(tail -n 3 "$scratch/player.out")"
    sleep 0.02
  done
  case $1 in
    click) x mousemove --window "$window" "$2" "$3"; x mousedown 1; sleep 0.1; x mouseup 1 ;;
    keydown|keyup) x "$1" "$2" ;;
  esac
}
plan
wait "$player_pid"
status=$?
player_pid=""
[ $status -eq 0 ] || fail "the windowed run ended with status $status: $(tail -n 3 "$scratch/player.out")"

# Trimmed: the pointer's moves in between carry nothing the game reads.
out="$root/tests/Game/demo.input"
{
  echo "# The demo, recorded by tools/record_demo.sh (320 x 480 points): RACE on the"
  echo "# title screen, vehicle 1 clicked and its PLAY, the first start's tutorial"
  echo "# tapped through page by page, the race steered left into a wall, MENU on"
  echo "# the results screen back to the title screen."
  grep -v -e '^#' -e ' mouse-move ' "$scratch/recorded.txt"
} >"$out"
echo "record_demo: wrote $out"
cat "$out"
