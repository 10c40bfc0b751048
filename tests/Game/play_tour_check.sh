#!/bin/sh
# A player's round from the game's own data folder on fresh preferences, with
# the presses of play_tour.input: the results screen's SHARE, its RETRY, the
# pause screen's RETRY and MENU. Nothing is logged as an error, no answer of
# a plug-in is lost for want of the object it is sent to, no text falls back
# to the text table's placeholder, and the preferences hold one finished run
# (the pause screen's way out does not count one) and vehicle 1's best score.
# The game service's boxes, opened from EXTRAS, name what they show by the
# titles the game registered: the leaderboard holds the run's best score, the
# achievements list no identifier.
#   play_tour_check.sh PLAYER DATA SOURCE_DIR SCRATCH
set -u
player=$1 data=$2 src=$3 scratch=$4
fail=0
rm -rf "$scratch" && mkdir -p "$scratch/home"
XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" LP_NATIVE_VECTOR_WIDTH=128 "$player" --data "$data" --headless \
  --fixed-step 0.016666667 --frames 3300 --input-script "$src/play_tour.input" > "$scratch/player.out" 2>&1
status=$?
if [ $status -ne 0 ]; then echo "play tour: the player exited with $status"; fail=1; fi
[ "$(tail -n 1 "$scratch/player.out")" = "log: 0 errors, 0 exceptions" ] ||
  { echo "play tour: $(tail -n 1 "$scratch/player.out")"; fail=1; }
grep -e "SendMessage: object .* not found" -e "The text table has no text for the key" "$scratch/player.out" |
  sed "s/^/play tour: /" | grep . && fail=1
prefs=$(python3 "$src/demo_prefs.py" "$scratch/home/vexel/Vexel Racer/prefs" | tr '\n' ' ')
[ "$prefs" = "vehicle1 1 RUNS_PLAYED 1 " ] || { echo "play tour: preferences $prefs"; fail=1; }
grep -A1 -x "game service: Best scores: all time:" "$scratch/player.out" | grep -q -x "1\. .* 1 \[Done\] -> Done" ||
  { echo "play tour: no leaderboard box titled \"Best scores\" with the best score 1"; fail=1; }
achievements=$(sed -n '/^game service: Achievements: /,/\[Done\] -> Done$/p' "$scratch/player.out")
echo "$achievements" | grep -q "^game service: Achievements: Back for more 50%: " ||
  { echo "play tour: the achievements box does not start with the registered title: $achievements"; fail=1; }
echo "$achievements" | grep "achievement\." | sed "s/^/play tour: an identifier in the achievements box: /" | grep . && fail=1
[ $fail -eq 0 ] && echo "play tour: passed"
exit $fail
