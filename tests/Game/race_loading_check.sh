#!/bin/sh
# The way from the tutorial into the first race, frame by frame, on the
# demo's input from fresh preferences: the loading screen stays until the
# race's first frame is drawn, so no frame between shows the race's bare
# sky with only the HUD over it (race_loading_frames.py looks at frames
# 1100 to 1199, which go from the tutorial's end into the race).
#   race_loading_check.sh PLAYER DATA SOURCE_DIR SCRATCH
set -u
player=$1 data=$2 src=$3 scratch=$4
rm -rf "$scratch" && mkdir -p "$scratch/home"
XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" LP_NATIVE_VECTOR_WIDTH=128 "$player" --data "$data" --headless \
  --fixed-step 0.016666667 --frames 1200 --input-script "$src/demo.input" \
  --screenshot-every 1 "$scratch/shots" > "$scratch/player.out" 2>&1
status=$?
if [ $status -ne 0 ]; then echo "race loading: the player exited with $status"; exit 1; fi
python3 "$src/race_loading_frames.py" "$scratch/shots" 1100 1199
