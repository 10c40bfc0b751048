#!/usr/bin/env bash
# The player's output files (--record-input, --log, --frame-times,
# --screenshot, --screenshot-every): none is changed by a run that is
# refused, one that cannot take a file is refused before the run with the
# file and the reason, and one whose writes fail is said once, with the
# file and the system's reason, and fails the run with status 1.
# usage: player_outputs_test.sh <vexel-player> <built data folder> <scratch folder>
set -uo pipefail
player=$1 built=$2 scratch=$3
fail() { echo "FAILED: $*"; exit 1; }

rm -rf "$scratch" && mkdir -p "$scratch/out"
export XDG_DATA_HOME="$scratch/data-home" XDG_CACHE_HOME="$scratch/cache-home"
run() { "$player" --headless --fixed-step 0.016666667 "$@"; }

# A run refused before its first frame leaves every output file as it was,
# and makes none: another output that cannot be written, a data folder that
# is not there.
keep() { for f in rec.txt log.txt times.txt; do echo "kept $f" >"$scratch/out/$f"; done; }
check_kept() {
  for f in rec.txt log.txt times.txt; do
    [ "$(cat "$scratch/out/$f")" = "kept $f" ] || fail "$1: $f was changed: $(head -c 200 "$scratch/out/$f")"
  done
  [ -z "$(ls -A "$scratch/out" | grep -v '^rec.txt$\|^log.txt$\|^times.txt$')" ] || fail "$1: files were left behind: $(ls -A "$scratch/out")"
}
for refusal in "--data $built --screenshot $scratch:2" "--data $scratch/no-such-data:1"; do
  option=${refusal%:*} want=${refusal##*:}
  keep
  out=$(run --frames 3 --record-input "$scratch/out/rec.txt" --frame-times "$scratch/out/times.txt" $option 2>&1); status=$?
  [ $status -eq "$want" ] || fail "$option: status $status, expected $want: $out"
  check_kept "$option"
done
# The log holds a refused start-up too, and nothing else is changed.
keep
out=$(run --data "$scratch/no-such-data" --frames 3 --record-input "$scratch/out/rec.txt" --log "$scratch/out/new.log" 2>&1); status=$?
[ $status -eq 1 ] && grep -q "No mainData file was found" "$scratch/out/new.log" || fail "a refused start's log: status $status: $out"
rm "$scratch/out/new.log"
check_kept "a refused start with a log"
# A run that starts replaces them.
out=$(run --data "$built" --frames 3 --record-input "$scratch/out/rec.txt" --frame-times "$scratch/out/times.txt" \
      --log "$scratch/out/log.txt" 2>&1) || fail "a run over existing outputs: $out"
head -n 1 "$scratch/out/rec.txt" | grep -q "^# input recorded by vexel-player" || fail "the recording was not replaced: $(cat "$scratch/out/rec.txt")"
grep -q "^frames: 3" "$scratch/out/log.txt" || fail "the log was not replaced: $(cat "$scratch/out/log.txt")"
[ "$(grep -c '^[0-9]' "$scratch/out/times.txt")" = 3 ] || fail "the frame times were not replaced: $(cat "$scratch/out/times.txt")"
# A new file's mode, as any the program makes.
mode=$(printf '%o' $((0666 & ~$(umask))))
[ "$(stat -c %a "$scratch/out/rec.txt")" = "$mode" ] || fail "the recording's mode is $(stat -c %a "$scratch/out/rec.txt"), not $mode"
[ -z "$(ls -A "$scratch/out" | grep -v '^rec.txt$\|^log.txt$\|^times.txt$')" ] || fail "a run left files behind: $(ls -A "$scratch/out")"

# Writes that fail: a device that takes nothing. Said once, with the file
# and the reason; status 1. (/dev/null takes everything: status 0.)
for option in --record-input --log --frame-times --screenshot; do
  out=$(run --data "$built" --frames 3 $option /dev/full 2>&1); status=$?
  [ $status -eq 1 ] || fail "$option /dev/full: status $status, expected 1: $out"
  [ "$(grep -c "/dev/full: No space left on device" <<<"$out")" = 1 ] || fail "$option /dev/full: not said once with the reason: $out"
  out=$(run --data "$built" --frames 3 $option /dev/null 2>&1) || fail "$option /dev/null: status $?: $out"
done
# A picture of the series that cannot be stored fails the run too.
mkdir -p "$scratch/shots"
ln -sf /dev/full "$scratch/shots/frame00002.png"
out=$(run --data "$built" --frames 3 --screenshot-every 1 "$scratch/shots" 2>&1); status=$?
[ $status -eq 1 ] && grep -q "$scratch/shots/frame00002.png: No space left on device" <<<"$out" \
  || fail "--screenshot-every with a picture that cannot be stored: status $status: $out"

# A file of the kernel's own folders takes an open for writing, but not the
# output: refused at start, named, with the reason; nothing runs.
for option in --record-input --log --frame-times --screenshot; do
  out=$(run --data "$built" --frames 3 $option /proc/self/oom_score_adj 2>&1); status=$?
  [ $status -eq 2 ] && grep -q "cannot write .*/proc/self/oom_score_adj: no file can be made beside it (" <<<"$out" \
    || fail "$option /proc/self/oom_score_adj: status $status: $out"
  grep -q "applicationDidFinishLaunching" <<<"$out" && fail "$option /proc/self/oom_score_adj: the player started: $out"
done
echo "player outputs: all cases passed"
