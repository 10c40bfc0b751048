#!/usr/bin/env bash
# The game's questions in a window: the menu screens' scene check runs in a
# player window under Xvfb, and every message box it opens is answered by
# one key (xdotool) or closed as a window manager closes a window. Its first
# two boxes are the unanswered wallpaper and reset questions, after which it
# checks that the preferences, the statistics and the album are as they
# were; the later boxes are notices. No key and no close may take the
# choice that deletes or saves, so the scene passes: only a click does.
# Each box stands centred over the game's window, inside the screen (as
# xwininfo reads both). With "signal" the first box is answered by nothing:
# the player gets SIGTERM while it shows, which must end the box and the run
# through the shutdown (the box's process used to keep both waiting). With
# "closegame" the game's own window is closed while the first box shows, as
# a person closes it from the window manager: the box goes unanswered and
# the run ends through the shutdown (the close used to wait for the box).
# usage: question_box_window_test.sh <vexel-player> <scene data> <scratch> [Escape|Return|space|close|signal|closegame]
set -uo pipefail
player=$1 data=$2 scratch=$3 answer=${4:-Escape}
xvfb_pid="" player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && stop_xvfb
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
rm -rf "$scratch" && mkdir -p "$scratch/home"

. "$(dirname "$0")/../Support/start_xvfb.sh"
start_xvfb "$scratch"

(cd "$scratch" && LP_NATIVE_VECTOR_WIDTH=128 XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" SDL_VIDEODRIVER=x11 timeout 300 "$player" \
  --data "$data" --fixed-step 0.016666667 --frames 480 --size 480x320 --log "$scratch/player.log") >"$scratch/player.out" 2>&1 &
player_pid=$!

# A window's absolute place and size as the X server has it: "x y w h".
geometry() {
  timeout 5 xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {if (w != "") print x, y, w, h}'
}
# Whether the box stands centred over the main window, moved only as far as
# the screen (640x480) asks. The box is placed as it maps: a moment is
# allowed for that.
misplaced=""
check_placement() {
  local box=$1 main=$2 bx by bw bh mx my mw mh ex ey
  for _ in $(seq 20); do
    read -r bx by bw bh <<<"$(geometry "$box")"
    read -r mx my mw mh <<<"$(geometry "$main")"
    [ -n "$bw" ] && [ -n "$mw" ] || return 0
    ex=$((mx + (mw - bw) / 2)) ey=$((my + (mh - bh) / 2))
    ex=$((ex > 640 - bw ? 640 - bw : ex)) ey=$((ey > 480 - bh ? 480 - bh : ey))
    ex=$((ex < 0 ? 0 : ex)) ey=$((ey < 0 ? 0 : ey))
    [ "$bx" = "$ex" ] && [ "$by" = "$ey" ] && return 0
    sleep 0.1
  done
  misplaced+="box $box: ${bw}x${bh} at +$bx+$by over the window ${mw}x${mh} at +$mx+$my (expected +$ex+$ey); "
}

# Every box that opens (a top window other than the player's "Vexel") is
# focused and gets the answer, until the player ends. (The boxes carry no
# window class, which xdotool's search needs: the root's children are
# listed instead.)
# The player's window gets the focus back after each box: a window without
# it resigns active and pauses.
boxes=0
while kill -0 "$player_pid" 2>/dev/null; do
  windows=$(timeout 5 xwininfo -root -children 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "')
  main=$(grep '"Vexel"' <<<"$windows" | awk 'NR == 1 {print $1}')
  for window in $(grep -v '"Vexel"' <<<"$windows" | awk '{print $1}'); do
    [ -n "$main" ] && check_placement "$window" "$main"
    if [ "$answer" = signal ] || [ "$answer" = closegame ]; then
      if [ "$answer" = signal ]; then
        what="SIGTERM with a box on show"
        # The player itself, below the subshell and timeout.
        pid=$player_pid
        while [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe")" != "$(readlink -f "$player")" ]; do
          pid=$(pgrep -P "$pid" | sed -n 1p)
        done
        [ -n "$pid" ] || fail "the player's process was not found"
        kill -TERM "$pid"
      else
        what="the game's window closed with a box on show"
        [ -n "$main" ] || fail "the game's window was not found"
        timeout 20 "$(dirname "$0")/close_window.py" "$main" >/dev/null 2>&1 || fail "the game's window could not be asked to close"
      fi
      for _ in $(seq 600); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$player_pid" 2>/dev/null && fail "$what: still running after 60 s: $(cat "$scratch/player.out")"
      wait "$player_pid"; status=$?; player_pid=""
      out=$(cat "$scratch/player.out")
      [ $status -eq 0 ] || fail "$what: exit status $status, expected 0: $out"
      grep -qF -- "-> applicationWillTerminate()" "$scratch/player.log" || fail "$what: no shutdown: $out"
      timeout 5 xwininfo -id "$window" >/dev/null 2>&1 && fail "$what: the box stayed"
      echo "question boxes: $what ended the box and the run through the shutdown"
      exit 0
    fi
    timeout 5 xdotool windowfocus "$window" >/dev/null 2>&1 || continue
    sleep 0.2
    if [ "$answer" = close ]; then
      # (Python starts slowly on a loaded machine: a longer limit.)
      timeout 20 "$(dirname "$0")/close_window.py" "$window" >/dev/null 2>&1 && boxes=$((boxes + 1))
    else
      timeout 5 xdotool key "$answer" >/dev/null 2>&1 && boxes=$((boxes + 1))
    fi
    # A key the box does not take (Space) leaves it open: Escape then
    # takes it away, after the key had its chance to confirm.
    sleep 0.5
    timeout 5 xwininfo -id "$window" >/dev/null 2>&1 && timeout 5 xdotool windowfocus "$window" key Escape >/dev/null 2>&1
    sleep 0.5
  done
  [ -n "$main" ] && timeout 5 xdotool windowfocus "$main" >/dev/null 2>&1
  sleep 0.3
done
wait "$player_pid"
status=$?
player_pid=""
out=$(cat "$scratch/player.out")
[ $status -eq 0 ] || fail "the windowed run ended with status $status: $out"
[ $boxes -ge 2 ] || fail "only $boxes message boxes were seen: $out"
[ -z "$misplaced" ] || fail "message boxes not centred over the game's window inside the screen: $misplaced"
grep -q "check failed" <<<"$out" && fail "checks failed with every box answered by $answer: $(grep "check failed" <<<"$out")"
grep -qE "^scene checks MenuScreensCheck: [0-9]+ passed, 0 failed" <<<"$out" || fail "the scene did not finish: $out"
echo "question boxes: $boxes answered by $answer, every check passed"
