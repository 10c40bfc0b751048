#!/bin/sh
# The game's menu toured from its own data folder on fresh preferences with
# the presses of menu_tour.input: every screen it reaches, pictured every
# 100th frame, equals its reviewed picture in golden/menu_tour (frames
# without a golden picture are not compared), and nothing is logged as an
# error or falls back to the text table's placeholder.
#   menu_tour_check.sh PLAYER DATA SOURCE_DIR SCRATCH
# With REDRAW=1 the pictures replace the golden ones that are there (look at
# every one before committing them).
set -u
player=$1 data=$2 src=$3 scratch=$4
golden="$src/golden/menu_tour"
fail=0
rm -rf "$scratch" && mkdir -p "$scratch/home"
XDG_DATA_HOME="$scratch/home" LP_NATIVE_VECTOR_WIDTH=128 "$player" --data "$data" --headless \
  --fixed-step 0.016666667 --frames 1400 --input-script "$src/menu_tour.input" \
  --screenshot-every 100 "$scratch/shots" > "$scratch/player.out" 2>&1
status=$?
if [ $status -ne 0 ]; then echo "menu tour: the player exited with $status"; fail=1; fi
tail -n 1 "$scratch/player.out" | grep -q "^log: 0 errors, 0 exceptions$" ||
  { echo "menu tour: $(tail -n 1 "$scratch/player.out")"; fail=1; }
grep "The text table has no text for the key" "$scratch/player.out" | sed "s/^/menu tour: /" | grep . && fail=1
for want in "$golden"/*.png; do
  shot="$scratch/shots/$(basename "$want")"
  if [ "${REDRAW:-0}" = 1 ]; then cp "$shot" "$want"; continue; fi
  cmp -s "$want" "$shot" || { echo "menu tour: $shot differs from $want"; fail=1; }
done
[ $fail -eq 0 ] && echo "menu tour: passed"
exit $fail
