#!/bin/sh
# Race after race: the game from its own data folder on fresh preferences
# with the input of make_retry_input.py (the demo, a second race, RACES
# races retried, a last race), headless. The player logs the loaded
# objects at every level load (in --log: the terminal leaves such detail
# out); the count after the last race equals the
# count after the second race (every race used to leave its world's meshes
# and more behind; both races are left the same way, through the pause
# screen), and the log holds no error and no exception.
#   retry_check.sh PLAYER DATA SOURCE_DIR SCRATCH RACES
set -u
player=$1 data=$2 src=$3 scratch=$4 races=$5
fail=0
rm -rf "$scratch" && mkdir -p "$scratch/home"
python3 "$src/make_retry_input.py" "$src/demo.input" "$races" > "$scratch/retry.input" ||
  { echo "retry: the input script could not be made"; exit 1; }
frames=$(tail -n 1 "$scratch/retry.input" | sed -n 's/^# frames \([0-9]*\)$/\1/p')
XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" LP_NATIVE_VECTOR_WIDTH=128 "$player" --data "$data" --headless \
  --fixed-step 0.016666667 --frames "$frames" --input-script "$scratch/retry.input" --log "$scratch/player.log" \
  > "$scratch/player.out" 2>&1
status=$?
if [ $status -ne 0 ]; then echo "retry: the player exited with $status"; fail=1; fi
[ "$(tail -n 1 "$scratch/player.out")" = "log: 0 errors, 0 exceptions" ] ||
  { echo "retry: $(tail -n 1 "$scratch/player.out")"; fail=1; }
# Loads that count their objects: start-up, loader, menu, the demo's race,
# the second race (the way back to the menu counts none); the one after the
# second race is the 6th, the one after the last race the last of
# 5 + RACES + 2.
counts=$(sed -n 's/.*Loaded Objects now: \([0-9]*\)\..*/\1/p' "$scratch/player.log" | tr '\n' ' ')
set -- $counts
want=$((5 + races + 2))
if [ $# -ne $want ]; then
  echo "retry: $# level loads ($counts), $want expected"; fail=1
else
  shift 5; second=$1
  shift $((races + 1)); last=$1
  echo "retry: loaded objects after each load: $counts"
  [ "$last" = "$second" ] ||
    { echo "retry: $last objects loaded after the last race, $second after the second"; fail=1; }
fi
[ $fail -eq 0 ] && echo "retry: passed"
exit $fail
