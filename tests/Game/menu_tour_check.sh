#!/bin/sh
# The game's menu toured from its own data folder on fresh preferences with
# the presses of menu_tour.input: every screen it reaches, pictured every
# 100th frame, equals its reviewed picture in golden/menu_tour (frames
# without a golden picture are not compared), and nothing is logged as an
# error or falls back to the text table's placeholder. With a SIZE of
# 640x960 the same tour runs on a screen twice as large (its presses at
# twice the coordinates) against golden/menu_tour_640x960.
#   menu_tour_check.sh PLAYER DATA SOURCE_DIR SCRATCH [SIZE]
# With REDRAW=1 the pictures replace the golden ones that are there (look at
# every one before committing them).
set -u
player=$1 data=$2 src=$3 scratch=$4 size=${5:-320x480}
golden="$src/golden/menu_tour"
fail=0
rm -rf "$scratch" && mkdir -p "$scratch/home"
input="$src/menu_tour.input"
if [ "$size" != 320x480 ]; then
  golden="${golden}_$size"
  scale=$((${size%x*} / 320))
  awk -v s=$scale '$2 ~ /^mouse-/ { $3 *= s; $4 *= s } { print }' "$input" > "$scratch/tour.input"
  input="$scratch/tour.input"
fi
XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" LP_NATIVE_VECTOR_WIDTH=128 "$player" --data "$data" --headless \
  --fixed-step 0.016666667 --frames 1400 --size "$size" --input-script "$input" \
  --screenshot-every 100 "$scratch/shots" > "$scratch/player.out" 2>&1
status=$?
if [ $status -ne 0 ]; then echo "menu tour: the player exited with $status"; fail=1; fi
[ "$(tail -n 1 "$scratch/player.out")" = "log: 0 errors, 0 exceptions" ] ||
  { echo "menu tour: $(tail -n 1 "$scratch/player.out")"; fail=1; }
grep "The text table has no text for the key" "$scratch/player.out" | sed "s/^/menu tour: /" | grep . && fail=1
for want in "$golden"/*.png; do
  shot="$scratch/shots/$(basename "$want")"
  if [ "${REDRAW:-0}" = 1 ]; then cp "$shot" "$want"; continue; fi
  cmp -s "$want" "$shot" || { echo "menu tour: $shot differs from $want"; fail=1; }
done
[ $fail -eq 0 ] && echo "menu tour: passed"
exit $fail
