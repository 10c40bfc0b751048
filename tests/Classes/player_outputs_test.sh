#!/usr/bin/env bash
# The player's output files (--record-input, --log, --frame-times,
# --screenshot, --screenshot-every), in the runs that need the player (the
# table of every option against every kind of target is
# test_PlayerOutputsTable): none is changed by a run that is refused, one
# that cannot take a file is refused before the run with the file and the
# reason, two outputs in one file are refused, a pipe without a reader does
# not hold the player, a kill leaves nothing of ours behind, and one whose
# writes fail is said once, with the file and the system's reason, and fails
# the run with status 1.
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
# A refused run makes no --screenshot-every folder.
out=$(run --data "$built" --frames 3 --screenshot-every 1 "$scratch/newshots/a/b" --log "$scratch/out" 2>&1); status=$?
[ $status -eq 2 ] && [ ! -e "$scratch/newshots" ] || fail "a refused run with --screenshot-every: status $status, $(ls "$scratch"): $out"
# Two outputs in one file: refused, both named, the file untouched.
for pair in "--log --record-input" "--record-input --frame-times" "--frame-times --screenshot" "--screenshot --log"; do
  set -- $pair
  out=$(run --data "$built" --frames 3 $1 "$scratch/out/log.txt" $2 "$scratch/out/./log.txt" 2>&1); status=$?
  [ $status -eq 2 ] && grep -q -- "$1 .* and $2 .* are the same file\|$2 .* and $1 .* are the same file" <<<"$out" \
    || fail "$pair naming one file: status $status: $out"
  check_kept "$pair naming one file"
done
# A run that starts replaces them, in place for the log and the recording
# (a link stays a link, its file gets the output), whole for the frame
# times.
ln -s log.txt "$scratch/out/log-link.txt"
out=$(run --data "$built" --frames 3 --record-input "$scratch/out/rec.txt" --frame-times "$scratch/out/times.txt" \
      --log "$scratch/out/log-link.txt" 2>&1) || fail "a run over existing outputs: $out"
grep -q "^# input recorded by vexel-player" <<<"$(sed -n 1p "$scratch/out/rec.txt")" || fail "the recording was not replaced: $(cat "$scratch/out/rec.txt")"
grep -q "^frames: 3" "$scratch/out/log.txt" || fail "the log was not replaced: $(cat "$scratch/out/log.txt")"
[ -L "$scratch/out/log-link.txt" ] || fail "the log's link is no longer a link"
[ "$(grep -c '^[0-9]' "$scratch/out/times.txt")" = 3 ] || fail "the frame times were not replaced: $(cat "$scratch/out/times.txt")"
rm "$scratch/out/log-link.txt"
# A new file's mode, as any the program makes.
mode=$(printf '%o' $((0666 & ~$(umask))))
[ "$(stat -c %a "$scratch/out/rec.txt")" = "$mode" ] || fail "the recording's mode is $(stat -c %a "$scratch/out/rec.txt"), not $mode"
[ -z "$(ls -A "$scratch/out" | grep -v '^rec.txt$\|^log.txt$\|^times.txt$')" ] || fail "a run left files behind: $(ls -A "$scratch/out")"

# A kill during start-up leaves the recording as it was and nothing else.
for delay in 0.2 0.6 1.2; do
  keep
  "$player" --headless --fixed-step 0.016666667 --data "$built" --frames 300 --record-input "$scratch/out/rec.txt" >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ "$(cat "$scratch/out/rec.txt")" = "kept rec.txt" ] || grep -q "^# input recorded" "$scratch/out/rec.txt" \
    || fail "a kill after $delay s: the recording holds $(head -c 100 "$scratch/out/rec.txt")"
  [ -z "$(ls -A "$scratch/out" | grep -v '^rec.txt$\|^log.txt$\|^times.txt$')" ] || fail "a kill after $delay s left: $(ls -A "$scratch/out")"
done

# Standard output by name: written through the player's own descriptor,
# after what it printed before (a file behind it is not replaced or cut).
out=$(run --data "$built" --frames 3 --frame-times /dev/stdout 2>&1 >"$scratch/stdout.txt") || fail "--frame-times /dev/stdout: $out"
grep -q "^frames: 3" "$scratch/stdout.txt" && [ "$(grep -c '^[0-9]* [0-9.]* [0-9.]*$' "$scratch/stdout.txt")" = 3 ] \
  || fail "--frame-times /dev/stdout into a file: $(cat "$scratch/stdout.txt")"

# A pipe: without a reader the run is refused at once, not held; with one,
# the reader gets the output.
mkfifo "$scratch/pipe"
for option in --log --record-input --frame-times --screenshot; do
  out=$(timeout 60 "$player" --headless --data "$built" --frames 3 $option "$scratch/pipe" 2>&1); status=$?
  [ $status -eq 2 ] && grep -q "$scratch/pipe: no process reads the pipe" <<<"$out" || fail "$option to a pipe without a reader: status $status: $out"
done
cat "$scratch/pipe" >"$scratch/piped.txt" &
reader=$!
out=$(timeout 60 "$player" --headless --data "$built" --fixed-step 0.016666667 --frames 3 --frame-times "$scratch/pipe" 2>&1) \
  || fail "--frame-times to a pipe with a reader: $out"
wait "$reader"
[ "$(grep -c '^[0-9]' "$scratch/piped.txt")" = 3 ] || fail "the pipe's reader got: $(cat "$scratch/piped.txt")"

# Writes that fail: a device that takes nothing. Said once, with the file
# and the reason; status 1. (/dev/null takes everything: status 0.)
for option in --record-input --log --frame-times --screenshot; do
  out=$(run --data "$built" --frames 3 $option /dev/full 2>&1); status=$?
  [ $status -eq 1 ] || fail "$option /dev/full: status $status, expected 1: $out"
  [ "$(grep -c "/dev/full: No space left on device" <<<"$out")" = 1 ] || fail "$option /dev/full: not said once with the reason: $out"
  out=$(run --data "$built" --frames 3 $option /dev/null 2>&1) || fail "$option /dev/null: status $?: $out"
done
# A picture of the series that cannot be stored fails the run too, said
# once: the series ends there.
mkdir -p "$scratch/shots"
ln -sf /dev/full "$scratch/shots/frame00002.png"
out=$(run --data "$built" --frames 4 --screenshot-every 1 "$scratch/shots" 2>&1); status=$?
[ $status -eq 1 ] && [ "$(grep -c "$scratch/shots/frame00002.png: No space left on device" <<<"$out")" = 1 ] \
  && [ "$(grep -c "Failed to store screen shot" <<<"$out")" = 1 ] && [ ! -e "$scratch/shots/frame00003.png" ] \
  || fail "--screenshot-every with a picture that cannot be stored: status $status: $out"

# A file of the kernel's own folders takes an open for writing, but not the
# output: refused at start, named, with the reason; nothing runs.
for option in --record-input --log --frame-times --screenshot; do
  out=$(run --data "$built" --frames 3 $option /proc/self/oom_score_adj 2>&1); status=$?
  [ $status -eq 2 ] && grep -q "cannot write .*/proc/self/oom_score_adj: no file can be made beside it (" <<<"$out" \
    || fail "$option /proc/self/oom_score_adj: status $status: $out"
  grep -q "^frames:" <<<"$out" && fail "$option /proc/self/oom_score_adj: the player ran: $out"
done

# A file-size limit below what a start needs: said before anything starts.
out=$( (ulimit -f 1; exec "$player" --headless --data "$built" --fixed-step 0.016666667 --frames 3 --log "$scratch/out/big.log") 2>&1)
status=$?
[ $status -eq 1 ] && grep -q "^vexel-player: cannot start the engine and its scripts: the file-size limit (RLIMIT_FSIZE, ulimit -f) is [0-9]* \(bytes\|KiB\), and a start here needs [0-9]* MiB; the player cannot go on$" <<<"$out" \
  || fail "a file-size limit below the need: status $status: $out"

# A log that cannot take more during the run (a file-size limit lowered from
# outside once it runs): the reason is said, not lost on the way to the
# close, and no SIGXFSZ ends the run.
# Its output through a pipe: a file of its own would be held to the limit.
mkfifo "$scratch/out/big.pipe"
cat "$scratch/out/big.pipe" >"$scratch/out/big.out" &
reader=$!
"$player" --headless --data "$built" --fixed-step 0.016666667 --frames 100000 --log "$scratch/out/big.log" >"$scratch/out/big.pipe" 2>&1 &
pid=$!
for _ in $(seq 600); do
  log=$(cat "$scratch/out/big.log" 2>/dev/null)
  grep -q "applicationDidFinishLaunching" <<<"$log" && break
  sleep 0.1
done
prlimit --pid $pid --fsize="$(stat -c %s "$scratch/out/big.log")" || fail "the log's size could not be made its limit"
kill -TERM $pid
wait $pid; status=$?
wait $reader
out=$(cat "$scratch/out/big.out")
[ $status -eq 1 ] && grep -q "cannot write the log file $scratch/out/big.log: File too large" <<<"$out" \
  || fail "a log that cannot grow: status $status: $out"
rm -f "$scratch/out/big.log" "$scratch/out/big.out" "$scratch/out/big.pipe"

# A disk that fills during the run (root: a small file system in a mount
# namespace of its own): a picture or the frame times that do not fit leave
# the file that was there and nothing else.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  mkdir -p "$scratch/disk"
  out=$(unshare -m bash -c '
    set -u
    mount --make-rprivate / && mount -t tmpfs -o size=64k disk "$1" || exit 90
    echo old >"$1/old.png"; echo old >"$1/times.txt"
    dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null; truncate -s -4096 "$1/filler"
    "$2" --headless --data "$3" --fixed-step 0.016666667 --frames 300 --screenshot "$1/old.png" --frame-times "$1/times.txt" 2>&1
    echo "status $?"; echo "old.png: $(cat "$1/old.png")"; echo "times.txt: $(cat "$1/times.txt")"; echo "left: $(ls -A "$1" | tr "\n" " ")"
  ' disk "$scratch/disk" "$player" "$built"); status=$?
  [ $status -ne 90 ] || fail "no small file system could be mounted: $out"
  grep -q "Failed to store screen shot $scratch/disk/old.png: No space left on device" <<<"$out" \
    && grep -q "cannot write the frame times to $scratch/disk/times.txt: No space left on device" <<<"$out" \
    && grep -qx "old.png: old" <<<"$out" && grep -qx "times.txt: old" <<<"$out" && grep -qx "left: filler old.png times.txt " <<<"$out" \
    && grep -qx "status 1" <<<"$out" || fail "a picture and the frame times on a filling disk: $out"
else
  echo "player outputs: not root, the filling disk is left out"
fi
echo "player outputs: all cases passed"
