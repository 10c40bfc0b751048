#!/usr/bin/env bash
# Replays an input script on the first level with a logging script added:
# the log equals the expected one, two replays give the same pictures, a
# malformed line is refused with its line number.
# usage: input_script_test.sh <vexel-player> <vexel-data> <source dir> <content dir> <built data> <test assembly> <scratch>
set -uo pipefail
player=$1 data_tool=$2 source=$3 content=$4 built=$5 assembly=$6 scratch=$7
fail() { echo "FAILED: $*"; exit 1; }

. "$(dirname "$0")/input_logger_data.sh"
make_logger_data "$data_tool" "$content" "$built" "$assembly" "$scratch"
# The runs keep their preferences in a data home of the test's own, never the user's.
export XDG_DATA_HOME="$scratch/data-home" XDG_CACHE_HOME="$scratch/cache-home"
mkdir -p "$XDG_DATA_HOME"

run() { # <name> <frames>
  rm -f "$scratch/$1.log"
  VEXEL_INPUT_LOG="$scratch/$1.log" "$player" --headless --data "$scratch/data" --frames "$2" --fixed-step 0.02 \
    --input-script "$source/drag_type_tilt.txt" --screenshot-every 30 "$scratch/$1" 2>&1
}

out=$(run first 90) || fail "first replay: $out"
diff -u "$source/expected.log" "$scratch/first.log" || fail "the logger saw other input than expected"
out=$(run second 90) || fail "second replay: $out"
cmp -s "$scratch/first.log" "$scratch/second.log" || fail "two replays logged differently"
for f in 30 60 90; do
  png=$(printf "frame%05d.png" $f)
  [ -f "$scratch/first/$png" ] || fail "no picture of frame $f"
  cmp -s "$scratch/first/$png" "$scratch/second/$png" || fail "frame $f differs between two replays"
done

# Events after the last frame are reported.
out=$(run short 30) || fail "short run: $out"
grep -q "input script: 2 events from frame 40 on came after the last frame (30) and were not fed" <<<"$out" \
  || fail "events after the last frame were not reported: $out"

# A malformed line stops start-up with its file and line.
printf '1 touch-began 0 1 1\n# fine\n3 touch-moved 0 one 1\n' > "$scratch/bad.txt"
out=$("$player" --headless --data "$scratch/data" --frames 3 --input-script "$scratch/bad.txt" 2>&1); status=$?
[ $status -eq 1 ] || fail "malformed script: exit status $status, expected 1"
grep -qF "$scratch/bad.txt:3: touch-moved takes a touch id" <<<"$out" || fail "malformed script: no file and line in: $out"
echo "input scripts: all cases passed"
