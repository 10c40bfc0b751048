#!/bin/sh
# The scripted demo: the game from its own data folder on fresh preferences,
# twice. Every 300th frame equals its reviewed picture in golden/demo, both
# runs leave the same preferences (the vehicle's best score among them) and
# neither logs an error.
#   demo_check.sh PLAYER DATA SOURCE_DIR SCRATCH
set -u
player=$1 data=$2 src=$3 scratch=$4
fail=0
for run in 1 2; do
  rm -rf "$scratch/run$run" && mkdir -p "$scratch/run$run/home"
  XDG_DATA_HOME="$scratch/run$run/home" LP_NATIVE_VECTOR_WIDTH=128 "$player" --data "$data" --headless \
    --fixed-step 0.016666667 --frames 1300 --input-script "$src/demo.input" \
    --screenshot-every 300 "$scratch/run$run/shots" > "$scratch/run$run/player.out" 2>&1
  status=$?
  if [ $status -ne 0 ]; then echo "demo run $run: the player exited with $status"; fail=1; fi
  tail -n 1 "$scratch/run$run/player.out" | grep -q "^log: 0 errors, 0 exceptions$" ||
    { echo "demo run $run: $(tail -n 1 "$scratch/run$run/player.out")"; fail=1; }
  for golden in "$src"/golden/demo/*.png; do
    shot="$scratch/run$run/shots/$(basename "$golden")"
    cmp -s "$golden" "$shot" || { echo "demo run $run: $shot differs from $golden"; fail=1; }
  done
done
prefs="vexel/Vexel Racer/prefs"
grep -q vehicle1 "$scratch/run1/home/$prefs" || { echo "demo: no best score of vehicle 1 in the preferences"; fail=1; }
cmp -s "$scratch/run1/home/$prefs" "$scratch/run2/home/$prefs" || { echo "demo: the two runs left different preferences"; fail=1; }
[ $fail -eq 0 ] && echo "demo: passed"
exit $fail
