#!/bin/sh
# The scripted demo: the game from its own data folder on fresh preferences,
# twice, with the recorded input of demo.input (tools/record_demo.sh). Every
# 600th frame equals its reviewed picture in golden/demo, vehicle 1's best
# score and the runs played read from the preferences equal golden/demo's
# prefs.txt, both runs leave the same preferences, neither logs an error and
# no text falls back to the text table's placeholder. With FSYNC_SHIM
# (tests/Support/fsync_shim.c) the second run has every fsync noted and
# slowed by 100 ms: none of the game's saves (its preferences, the game
# service's store) is forced to the disk on the main thread, where a frame
# would wait for it, and they are forced on the writer's.
#   demo_check.sh PLAYER DATA SOURCE_DIR SCRATCH [FSYNC_SHIM [RUNS]]
# RUNS 1 plays the demo once (the sanitizer tree's way: a second run there
# would be the same run again, with no shim).
# With REDRAW=1 the first run's pictures and values replace the golden ones
# (look at every one before committing them).
set -u
player=$1 data=$2 src=$3 scratch=$4 shim=${5:-} runs=${6:-2}
frames=2400 every=600
golden="$src/golden/demo"
prefs="vexel/Vexel Racer/prefs"
fail=0
for run in $(seq "$runs"); do
  rm -rf "$scratch/run$run" && mkdir -p "$scratch/run$run/home"
  preload= fsyncs=
  if [ $run = 2 ] && [ -n "$shim" ]; then preload=$shim fsyncs="$scratch/run$run/fsyncs.txt"; fi
  LD_PRELOAD=$preload VEXEL_FSYNC_LOG=$fsyncs VEXEL_FSYNC_DELAY_MS=100 \
  XDG_DATA_HOME="$scratch/run$run/home" XDG_CACHE_HOME="$scratch/run$run/cache" LP_NATIVE_VECTOR_WIDTH=128 "$player" --data "$data" --headless \
    --fixed-step 0.016666667 --frames $frames --input-script "$src/demo.input" \
    --screenshot-every $every "$scratch/run$run/shots" > "$scratch/run$run/player.out" 2>&1
  status=$?
  if [ $status -ne 0 ]; then echo "demo run $run: the player exited with $status"; fail=1; fi
  [ "$(tail -n 1 "$scratch/run$run/player.out")" = "log: 0 errors, 0 exceptions" ] ||
    { echo "demo run $run: $(tail -n 1 "$scratch/run$run/player.out")"; fail=1; }
  grep "The text table has no text for the key" "$scratch/run$run/player.out" | sed "s/^/demo run $run: /" | grep . &&
    fail=1
  python3 "$src/demo_prefs.py" "$scratch/run$run/home/$prefs" > "$scratch/run$run/prefs.txt" ||
    { echo "demo run $run: the preferences could not be read"; fail=1; }
  if [ $run = 1 ] && [ "${REDRAW:-0}" = 1 ]; then
    rm -f "$golden"/*.png && mkdir -p "$golden" && cp "$scratch/run1/shots"/*.png "$scratch/run1/prefs.txt" "$golden/"
    echo "demo: golden pictures and values redrawn in $golden"
  fi
  if [ -n "$fsyncs" ]; then
    grep "^main .*$scratch/run$run/home/" "$fsyncs" | sed "s/^/demo run $run: a save waited for the disk on the main thread: /" | grep . && fail=1
    grep -q "^thread .*$scratch/run$run/home/" "$fsyncs" ||
      { echo "demo run $run: no save was forced to the disk on the writer's thread: $(cat "$fsyncs" 2>/dev/null)"; fail=1; }
  fi
  for want in "$golden"/*.png; do
    shot="$scratch/run$run/shots/$(basename "$want")"
    cmp -s "$want" "$shot" || { echo "demo run $run: $shot differs from $want"; fail=1; }
  done
  [ "$(ls "$scratch/run$run/shots" | wc -l)" = "$(ls "$golden"/*.png | wc -l)" ] ||
    { echo "demo run $run: $(ls "$scratch/run$run/shots" | wc -l) pictures, $(ls "$golden"/*.png | wc -l) golden ones"; fail=1; }
  diff "$golden/prefs.txt" "$scratch/run$run/prefs.txt" > /dev/null ||
    { echo "demo run $run: preferences $(tr '\n' ' ' < "$scratch/run$run/prefs.txt")against the golden $(tr '\n' ' ' < "$golden/prefs.txt")"; fail=1; }
done
if [ "$runs" -gt 1 ]; then
  cmp -s "$scratch/run1/home/$prefs" "$scratch/run2/home/$prefs" || { echo "demo: the two runs left different preferences"; fail=1; }
fi
[ $fail -eq 0 ] && echo "demo: passed"
exit $fail
