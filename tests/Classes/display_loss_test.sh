#!/usr/bin/env bash
# The game's X display lost at each state of a windowed run: the server
# killed, stopped (it takes connections and never answers), or the game's
# window destroyed by another program, on the title screen, in the menus,
# while a level loads, in a race, while a question box shows and while a
# notice shows. Every case must end with status 1 and one line saying why,
# through the shutdown when only the window went, the saves written when
# the connection went, with no crash or sanitizer report and no process of
# the player's left behind (a box's process included).
#
# The game's own data folder is driven by an input script at a step of 0.1 s
# (the window keeps 30 frames a second, so the game runs three times as fast
# as played): each state is reached within seconds. A state is known from
# outside by the frame the player has pictured (--screenshot-every), or by
# the box it shows. Cases run three at a time, each on an Xvfb of its own.
# usage: display_loss_test.sh <vexel-player> <game data folder> <scratch> [STATE:WAY ...]
set -uo pipefail
player=$1 data=$2 scratch=$3
shift 3
fail() { echo "FAILED: $*"; exit 1; }
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
rm -rf "$scratch" && mkdir -p "$scratch"
. "$(dirname "$0")/../Support/start_xvfb.sh"

# Each state: the presses that lead there (frame, x, y on the 320 x 480
# window) and when it is reached: "frame N" or "box".
state_presses() {
  case $1 in
    title) ;;
    menus) echo "40 160 218" ;;                                     # RACE
    load) printf '%s\n' "40 160 218" "52 232 212" "62 160 398" ;;   # RACE, the first vehicle, PLAY
    race) printf '%s\n' "40 160 218" "52 232 212" "62 160 398" "110 160 240" "150 160 240" "178 160 240" ;; # ... the tutorial tapped through
    question) printf '%s\n' "40 160 275" "52 160 244" ;;            # SETTINGS, RESET PROGRESS
    notice) printf '%s\n' "40 160 330" "52 160 184" ;;              # EXTRAS, LEADERBOARD
  esac
}
state_reached() {
  case $1 in
    title) echo "frame 20" ;;
    menus) echo "frame 55" ;;
    load) echo "frame 65" ;;
    race) echo "frame 215" ;;
    question | notice) echo "box" ;;
  esac
}
way_name() {
  case $1 in
    killed) echo "the X server killed" ;;
    stopped) echo "the X server stopped" ;;
    destroyed) echo "the window destroyed" ;;
  esac
}
# What the line must say for each way.
way_cause() {
  case $1 in
    killed) echo "the connection to the X display" ;;
    stopped) echo "did not answer within 5 s" ;;
    destroyed) echo "the X server refused " ;;
  esac
}

# Whether PID is still a running child of this shell: on a busy machine a
# process number freed is soon another process's, so a number is only
# signalled while it is known to be ours.
ours() {
  local parent state
  read -r parent state <<<"$(ps -o ppid=,stat= -p "$1" 2>/dev/null)"
  [ "$parent" = "$BASHPID" ] && [ "${state:0:1}" != Z ]
}
# The box processes of the player PID (by their command line, which names
# it).
boxes_of() { pgrep -f -- "^vexel-message-box --parent $1 " | tr '\n' ' '; }

# One case, in a folder of its own; its verdict in result ("passed" or why
# not).
run_case() {
  local state=$1 way=$2 dir=$scratch/$1-$2
  mkdir -p "$dir/shots" "$dir/home"
  local pid=""
  # The verdict ends the case; whatever of it still runs is ended too.
  local began=$SECONDS
  verdict() {
    echo "$*" >"$dir/result"
    echo "$((SECONDS - began))" >"$dir/seconds"
    if [ -n "$pid" ]; then
      for box in $(boxes_of "$pid"); do kill -9 "$box" 2>/dev/null; done
      ours "$pid" && kill -9 "$pid"
    fi
    stop_xvfb
    exit 0
  }
  fail() { verdict "Xvfb: $*"; }
  start_xvfb "$dir"
  {
    echo "1 tilt 0 0 -1"
    state_presses "$state" | while read -r frame x y; do
      echo "$frame mouse-down $x $y 0"
      echo "$((frame + 2)) mouse-up $x $y 0"
    done
  } >"$dir/case.input"
  cd "$dir" || verdict "no folder"
  LP_NATIVE_VECTOR_WIDTH=128 XDG_DATA_HOME="$dir/home" XDG_CACHE_HOME="$dir/cache" SDL_VIDEODRIVER=x11 \
    "$player" --data "$data" --size 320x480 --fixed-step 0.1 --input-script "$dir/case.input" --screenshot-every 5 "$dir/shots" \
    --log "$dir/player.log" >"$dir/player.out" 2>&1 &
  pid=$!
  local window="" reached="" box=""
  window=$(wait_for_window '^Vexel' 90)
  [ -n "$window" ] || verdict "the window did not appear: $(cat "$dir/player.out")"
  read -r kind frame <<<"$(state_reached "$state")"
  for _ in $(seq 1200); do
    ours "$pid" || verdict "ended before the state was reached: $(cat "$dir/player.out")"
    if [ "$kind" = box ]; then
      # A named top window other than the game's.
      box=$(timeout 5 xwininfo -root -children 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "' | grep -Ev '^ +0x[0-9a-f]+ "Vexel' |
        awk 'NR == 1 {print $1}')
      [ -n "$box" ] && reached=yes
    else
      [ -e "$dir/shots/$(printf 'frame%05d.png' "$frame")" ] && reached=yes
    fi
    [ -n "$reached" ] && break
    sleep 0.1
  done
  [ -n "$reached" ] || verdict "the state was not reached in 120 s: $(cat "$dir/player.out")"
  case $way in
    killed) kill -9 "$xvfb_pid" ;;
    stopped) kill -STOP "$xvfb_pid" ;;
    destroyed) timeout 20 xdotool windowclose "$window" >/dev/null 2>&1 ;;
  esac
  for _ in $(seq 600); do ours "$pid" || break; sleep 0.1; done
  ours "$pid" && verdict "still running 60 s after: $(tail -n 5 "$dir/player.out")"
  wait "$pid"
  local status=$? out player_pid=$pid
  pid=""
  out=$(cat "$dir/player.out")
  grep -Eq "ERROR: [A-Za-z]+Sanitizer|runtime error:|corrupted|Segmentation fault|Got a SIG|Native stacktrace|X Error|XIO:" <<<"$out" &&
    verdict "a crash, an X library exit or a sanitizer report: $out"
  [ $status -eq 1 ] || verdict "exit status $status, expected 1: $out"
  [ "$(grep -c "^vexel-player: the window is gone (" <<<"$out")" -eq 1 ] || verdict "not one line saying why: $out"
  grep -qF "$(way_cause "$way")" <<<"$(grep "^vexel-player: the window is gone (" <<<"$out")" ||
    verdict "the line does not say \"$(way_cause "$way")\": $out"
  # The lifecycle lines are --log detail. A window destroyed leaves its
  # connection: the run ends through the shutdown. A connection lost ends
  # the run where the loss was noticed, the saves written first: the game
  # sets its user number at its start and leaves the writing to them.
  if [ "$way" = destroyed ]; then
    grep -qF -- "-> applicationWillTerminate()" "$dir/player.log" || verdict "no shutdown: $out"
  else
    grep -qF -- "-> saves written; the engine is left to the process's end" "$dir/player.log" || verdict "no saves written: $out"
    grep -qaF "userNo" "$dir/home/vexel/Vexel Racer/prefs" 2>/dev/null || verdict "the preferences the game set were not written: $out"
  fi
  sleep 0.5
  local left
  left=$(boxes_of "$player_pid")
  [ -z "$left" ] || { pid=$player_pid; verdict "a box's process was left behind: $left"; }
  verdict passed
}

cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for state in title menus load race question notice; do
    for way in killed stopped destroyed; do cases+=("$state:$way"); done
  done
fi
running=0
for c in "${cases[@]}"; do
  (run_case "${c%%:*}" "${c##*:}") 2>>"$scratch/shell.err" &
  running=$((running + 1))
  if [ $running -ge 3 ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
failed=0
for c in "${cases[@]}"; do
  result=$(cat "$scratch/${c%%:*}-${c##*:}/result" 2>/dev/null || echo "no result")
  if [ "$result" = passed ]; then
    echo "${c%%:*}, $(way_name "${c##*:}"): the run ended with status 1, its saves written ($(cat "$scratch/${c%%:*}-${c##*:}/seconds") s)"
  else
    echo "FAILED: ${c%%:*}, $(way_name "${c##*:}"): $result"
    failed=1
  fi
done
[ $failed -eq 0 ] || exit 1
echo "display loss: all ${#cases[@]} cases passed"
