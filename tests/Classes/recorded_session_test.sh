#!/usr/bin/env bash
# A windowed session on the first level, with a logging script added, is
# played under Xvfb by xdotool (a drag, typed text, the arrow keys, the
# focus taken away and given back) and recorded; the recording replayed
# headless logs the same input. The window is asked larger than the screen
# and opens shrunk to fit it: the positions are in its points, and the
# replay, told no size, plays at the size the window had. The recording is the ground truth: what
# the live log holds depends on when the events happened to arrive, the
# comparison does not.
# usage: recorded_session_test.sh <vexel-player> <vexel-data> <content dir> <built data> <test assembly> <scratch>
set -uo pipefail
player=$1 data_tool=$2 content=$3 built=$4 assembly=$5 scratch=$6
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
. "$(dirname "$0")/input_logger_data.sh"
make_logger_data "$data_tool" "$content" "$built" "$assembly" "$scratch"
# The runs keep their preferences in a data home of the test's own, never the user's.
export XDG_DATA_HOME="$scratch/data-home" XDG_CACHE_HOME="$scratch/cache-home"
mkdir -p "$XDG_DATA_HOME"

# A display of its own: Xvfb picks a free number and writes it once ready.
# Its keys do not repeat for 30 s: on a loaded machine a typed letter can
# stay down past the usual repeat delay, and the text field then rightly
# gets it twice.
. "$(dirname "$0")/../Support/start_xvfb.sh"
start_xvfb "$scratch" -ardelay 30000

# The session ends when the input is done, by the window's close (which
# the recording keeps as its quit); the frames are only a bound, 100 s at
# the window's 30 a second, for input that takes about five on an idle
# machine and, on a loaded one, more than the 20 s of a fixed 600 frames.
frames=3000
VEXEL_INPUT_LOG="$scratch/live.log" SDL_VIDEODRIVER=x11 timeout 180 "$player" --data "$scratch/data" --size 960x640 \
  --fixed-step 0.02 --frames $frames --record-input "$scratch/recorded.txt" >"$scratch/live.out" 2>&1 &
player_pid=$!

x() { timeout 20 xdotool "$@" >/dev/null || fail "xdotool $* did not succeed"; }
window=$(wait_for_window '^Vexel$' 60)
[ -n "$window" ] || fail "the player's window did not appear: $(cat "$scratch/live.out")"
x windowfocus --sync "$window"
# Input sent before the first frame is lost to the scripts (the window can
# show long before a loaded machine runs a frame), so wait for the logger's
# first line, written when it opens its keyboard in its first frame.
for _ in $(seq 600); do
  grep -q "keyboard open" "$scratch/live.log" 2>/dev/null && break
  kill -0 "$player_pid" 2>/dev/null || fail "the player ended before its first frame: $(cat "$scratch/live.out")"
  sleep 0.1
done
grep -q "keyboard open" "$scratch/live.log" 2>/dev/null || fail "the logger wrote nothing in 60 s: $(cat "$scratch/live.out")"
sleep 0.2
# A finger (the mouse) drags across the screen. A window that does not take
# pointer events yet (a loaded machine is slow to get there) misses the
# whole drag, unrecorded: it is dragged again until the logger saw it begin.
for attempt in 1 2 3 4 5; do
  x mousemove --window "$window" 40 160
  sleep 0.1
  x mousedown 1
  for px in 80 160 240 320 400; do
    sleep 0.05
    x mousemove --window "$window" $px 150
  done
  x mouseup 1
  for _ in $(seq 20); do
    grep -qE "touch 0 Began at 40,[0-9]+ " "$scratch/live.log" && break 2
    sleep 0.1
  done
done
sleep 0.2
# Text typed into the keyboard the logger opened, one letter taken back,
# and Return to finish it.
x type --delay 40 "hello"
x key BackSpace
x type --delay 40 " world"
sleep 0.1
x key Return
# With the keyboard gone, the arrow keys move the input axes; a window has
# no accelerometer, so they tilt nothing. A key is seen only by the frames
# drawn while it is held, and a loaded machine may draw none for a second:
# each key is held until the logger has seen its axis move, and the next
# step waits for the one before it (a minute's bound only for a game that
# never gets there). A fixed hold of 0.6 s went by unseen with the player
# stopped for it, and the live log lacked the axis.
wait_for_log() {
  local deadline=$((SECONDS + $2))
  until grep -qxE "[0-9]+ $1" "$scratch/live.log" 2>/dev/null; do
    kill -0 "$player_pid" 2>/dev/null || fail "the player ended before the logger saw \"$1\": $(cat "$scratch/live.out")"
    [ "$SECONDS" -lt "$deadline" ] || fail "the logger did not see \"$1\" in $2 s: $(cat "$scratch/live.log")"
    sleep 0.05
  done
}
wait_for_log "keyboard done True" 60
x keydown Right
wait_for_log "axes 1,0" 60
x keyup Right
wait_for_log "axes 0,0" 60
x keydown Up
wait_for_log "axes 0,1" 60
x keyup Up
# The focus taken to the screen and given back: the game pauses and goes
# on, and the replay must pause where the session did.
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
[ -n "$root" ] || fail "xwininfo named no root window"
x windowfocus "$root"
wait_for_log "pause True" 60
x windowfocus "$window"
wait_for_log "pause False" 60
timeout 20 "$(dirname "$0")/../Game/close_window.py" "$window" >/dev/null || fail "the window could not be asked to close"

wait "$player_pid"
status=$?
player_pid=""
[ $status -eq 0 ] || fail "the windowed run ended with status $status: $(cat "$scratch/live.out")"
grep -qE "^[0-9]+ quit$" "$scratch/recorded.txt" || fail "the recording keeps no quit: the window's close did not reach the game"

# The window the screen (640x480) could hold, of the shape asked.
opened=$(sed -n 's/^Window: 960x640 is larger than the screen .*: the window opens at \([0-9]*x[0-9]*\), the same shape$/\1/p' \
  "$scratch/live.out")
[ -n "$opened" ] || fail "the window did not say it opened smaller than asked: $(cat "$scratch/live.out")"
grep -qx "size $opened" "$scratch/recorded.txt" || fail "the recording does not keep the window's size $opened"
height=${opened#*x}
# The session did reach the scripts. (Scripts see positions from the
# bottom: 160 points down is $height - 160 up. On a loaded machine the
# moves may all land in the frame of the release, so no move is required.)
for want in "touch 0 Began at 40,$((height - 160))" "touch 0 Ended at 400,$((height - 150))" \
            'text "hell world"' "keyboard done True" "axes 1,0" "axes 0,1" "pause True" "pause False"; do
  grep -qF "$want" "$scratch/live.log" || fail "the live log lacks \"$want\":
$(cat "$scratch/live.log")"
done
grep -q "acceleration" "$scratch/live.log" && fail "the window tilted: $(grep acceleration "$scratch/live.log")"

VEXEL_INPUT_LOG="$scratch/replay.log" timeout 180 "$player" --headless --data "$scratch/data" --fixed-step 0.02 \
  --frames $frames --input-script "$scratch/recorded.txt" >"$scratch/replay.out" 2>&1 \
  || fail "the replay failed: $(cat "$scratch/replay.out")"
diff -u "$scratch/live.log" "$scratch/replay.log" || fail "the replay logged other input than the recorded session"
echo "recorded session: the replay logged the same input"
