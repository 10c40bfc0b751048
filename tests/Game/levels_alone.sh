#!/bin/sh
# Each of the game's levels alone, as the first level, for 120 headless
# frames on fresh preferences: the player exits 0 and its log has no error
# and no exception. The start-up level is the game's own start; every other
# level gets a start-up file of the game's global settings and that level's
# objects (level_alone.py), beside the game's other built files. Every
# level file of the content must have had its run: a level list that came
# back short (or empty) fails.
#   levels_alone.sh PLAYER DATA_TOOL DATA CONTENT SOURCE_DIR SCRATCH
set -u
player=$1 tool=$2 data=$(cd "$3" && pwd) content=$(cd "$4" && pwd) src=$5 scratch=$6
fail=0 count=0
run() { # NAME DATA_FOLDER
  mkdir -p "$scratch/$1/home"
  XDG_DATA_HOME="$scratch/$1/home" XDG_CACHE_HOME="$scratch/$1/cache" LP_NATIVE_VECTOR_WIDTH=128 "$player" --data "$2" --headless \
    --fixed-step 0.016666667 --frames 120 > "$scratch/$1/player.out" 2>&1
  status=$?
  last=$(tail -n 1 "$scratch/$1/player.out")
  if [ $status -ne 0 ] || [ "$last" != "log: 0 errors, 0 exceptions" ]; then
    echo "level $1 alone: status $status, $last (log: $scratch/$1/player.out)"
    grep -a -A2 "Exception\|Error" "$scratch/$1/player.out" | sed -n '1,20p'
    fail=1
  fi
  count=$((count + 1))
}
rm -rf "$scratch" && mkdir -p "$scratch"
run Startup "$data"
index=0
levels=$(python3 - "$content/mainData.json" <<'PY'
import json, sys
for o in json.load(open(sys.argv[1])):
    if o["class"] == "BuildSettings":
        print(" ".join(o["levels"][1:]))
PY
) || { echo "levels alone: the level list could not be read from $content/mainData.json"; fail=1; }
for level in $levels; do
  dir="$scratch/$level"
  mkdir -p "$dir/content" "$dir/Data"
  # The game's built files, with a start-up file of this level's own (and
  # assemblies copied, not linked: the builder writes them). The record is
  # this folder's own, made by its build: the game's is never written here.
  for f in "$data"/*; do
    case $(basename "$f") in mainData|Managed|dataRecord) ;; *) ln -s "$f" "$dir/Data/$(basename "$f")" ;; esac
  done
  # The other content files only name what the references point at.
  for f in "$content"/sharedassets*.json; do ln -s "$f" "$dir/content/$(basename "$f")"; done
  python3 "$src/level_alone.py" "$content" "level$index" "$dir/content" &&
    "$tool" build --content "$dir/content" --out "$dir/Data" --only mainData --import-root "$content" \
      --managed "$data/Managed" > "$dir/build.out" 2>&1 ||
    { echo "level $level alone: its start-up file could not be built: $(tail -n 3 "$dir/build.out")"; fail=1; }
  run "$level" "$dir/Data"
  index=$((index + 1))
done
# The start-up level and one more for each of the content's level files.
expected=$(($(find "$content" -maxdepth 1 -name 'level[0-9]*.json' | wc -l) + 1))
if [ $count -ne $expected ]; then
  echo "levels alone: $count levels ran, but the content has $expected (the start-up level and its level files)"
  fail=1
fi
[ $fail -eq 0 ] && echo "levels alone: $count levels passed"
exit $fail
