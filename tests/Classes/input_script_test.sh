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

# A script recorded in a window of another size of the same shape (a
# window shrunk to fit its screen) replays at the size asked with its
# positions scaled: the logger sees what it saw at 480x320. One of another
# shape is refused before anything runs, naming both sizes.
awk '$2 ~ /^touch-/ { $4 *= 2; $5 *= 2 } { print } END { print "size 960x640" }' \
  "$source/drag_type_tilt.txt" >"$scratch/double.txt"
rm -f "$scratch/double.log"
out=$(VEXEL_INPUT_LOG="$scratch/double.log" "$player" --headless --data "$scratch/data" --frames 90 --fixed-step 0.02 \
  --size 480x320 --input-script "$scratch/double.txt" 2>&1) || fail "a replay at half the recorded size: $out"
diff -u "$source/expected.log" "$scratch/double.log" || fail "a replay at half the recorded size saw other input"
grep -qF "Input script: recorded in a 960x640 window, replayed in one of 480x320: its positions are scaled to it" <<<"$out" ||
  fail "the scaled replay does not say so: $out"
printf 'size 320x480\n1 quit\n' >"$scratch/tall.txt"
out=$("$player" --headless --data "$scratch/data" --frames 3 --size 480x320 --input-script "$scratch/tall.txt" 2>&1); status=$?
[ $status -eq 2 ] && [ "$(grep -c . <<<"$out")" -eq 1 ] &&
  grep -qF "the input script $scratch/tall.txt was recorded in a 320x480 window, and --size 480x320 is another shape" <<<"$out" ||
  fail "a replay at another shape: status $status, not the one line naming both sizes: $out"

# A malformed line stops start-up with its file and line.
printf '1 touch-began 0 1 1\n# fine\n3 touch-moved 0 one 1\n' > "$scratch/bad.txt"
out=$("$player" --headless --data "$scratch/data" --frames 3 --input-script "$scratch/bad.txt" 2>&1); status=$?
[ $status -eq 1 ] || fail "malformed script: exit status $status, expected 1"
grep -qF "$scratch/bad.txt:3: touch-moved takes a touch id" <<<"$out" || fail "malformed script: no file and line in: $out"
echo "input scripts: all cases passed"
