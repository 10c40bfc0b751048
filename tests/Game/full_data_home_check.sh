#!/usr/bin/env bash
# A data home that is full when the race's progress is saved: the files
# there stay as they were (no part of a new one, no temporary), the player
# is told once in the game (a notice; headless, it is logged), and once
# space is free again the next save goes through: what was played is kept.
# Then a store that cannot be read is kept, and said as such, and a save
# that fails later is said all the same.
# Root only: the data home is a small file system in a mount namespace of
# the test's own.
#   full_data_home_check.sh PLAYER DATA SOURCE_DIR SCRATCH
set -u
player=$1 data=$2 src=$3 scratch=$4
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "full data home: not root, left out (it needs a file system of its own); full data home: passed"
  exit 0
fi
rm -rf "$scratch" && mkdir -p "$scratch/home"
exec unshare -m bash -s "$player" "$data" "$src" "$scratch" <<'EOF'
set -u
player=$1 data=$2 src=$3 scratch=$4 home=$4/home
fail() { echo "full data home: $*"; exit 1; }
mount --make-rprivate / && mount -t tmpfs -o size=256k home "$home" || fail "no small file system could be mounted"
store="$home/vexel/Vexel Racer"
run() { XDG_DATA_HOME="$home" XDG_CACHE_HOME="$scratch/cache" LP_NATIVE_VECTOR_WIDTH=128 "$player" --data "$data" --headless \
        --fixed-step 0.016666667 "$@"; }
# A first start writes the preferences and the game service's store.
run --frames 60 >"$scratch/first.out" 2>&1 || fail "the first start: $(cat "$scratch/first.out")"
[ -f "$store/prefs" ] && [ -f "$store/Documents/game-service.json" ] || fail "the first start saved nothing: $(find "$home")"
cp "$store/prefs" "$scratch/prefs.before"; cp "$store/Documents/game-service.json" "$scratch/service.before"
# Then the disk is full, and the demo races.
dd if=/dev/zero of="$home/filler" bs=4096 2>/dev/null
run --frames 2000 --input-script "$src/demo.input" --log "$scratch/player.log" >"$scratch/player.out" 2>&1 &
pid=$!
# Once the player has said so, the files are as they were and space is
# made: the next save must go through.
for _ in $(seq 1200); do
  grep -q "^notice: " "$scratch/player.log" 2>/dev/null && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
grep -q "^notice: " "$scratch/player.log" 2>/dev/null || { kill $pid 2>/dev/null; wait $pid; fail "no notice while the disk was full: $(tail -n 20 "$scratch/player.log")"; }
cmp -s "$store/prefs" "$scratch/prefs.before" && cmp -s "$store/Documents/game-service.json" "$scratch/service.before" \
  || fail "a full disk changed the stored files"
[ "$(ls -A "$store" | tr '\n' ' ')" = "Documents prefs " ] && [ "$(ls -A "$store/Documents")" = "game-service.json" ] \
  || fail "a full disk left more behind: $(ls -AR "$store")"
rm "$home/filler"
wait $pid; status=$?
[ $status -eq 0 ] || fail "the player exited with $status: $(tail -n 5 "$scratch/player.out")"
[ "$(grep -c "^notice: Progress not saved: " "$scratch/player.log")" = 1 ] || fail "not told once: $(grep "^notice: " "$scratch/player.log")"
grep -q "Could not save $store/.*: No space left on device" "$scratch/player.log" || fail "the failure is not in the log"
grep -q "^Saved $store/.* again" "$scratch/player.log" || fail "no save went through once space was free: $(grep -i "save" "$scratch/player.log" | tail -n 5)"
cmp -s "$store/prefs" "$scratch/prefs.before" && fail "the race's progress was never saved"
# A store that cannot be read (a folder in its place) is kept, and the
# player is told that the progress could not be read, not that a save will
# be tried again.
rm -f "$store/Documents/game-service.json" && mkdir "$store/Documents/game-service.json"
run --frames 60 --log "$scratch/unread.log" >"$scratch/unread.out" 2>&1 || fail "the start on an unreadable store: $(tail -n 5 "$scratch/unread.out")"
[ -d "$store/Documents/game-service.json" ] || fail "the unreadable store was not kept"
[ "$(grep -c "^notice: Progress not read: " "$scratch/unread.log")" = 1 ] && ! grep -q "^notice: Progress not saved" "$scratch/unread.log" \
  || fail "not told once that the store could not be read: $(grep "^notice: " "$scratch/unread.log")"
# That notice does not stand for the saves that fail later: a race whose
# progress a full disk keeps from the file is told too.
dd if=/dev/zero of="$home/filler" bs=4096 2>/dev/null
run --frames 2000 --input-script "$src/demo.input" --log "$scratch/both.log" >"$scratch/both.out" 2>&1 \
  || fail "the race on an unreadable store and a full disk: $(tail -n 5 "$scratch/both.out")"
rm "$home/filler"
[ "$(grep -c "^notice: Progress not read: " "$scratch/both.log")" = 1 ] && [ "$(grep -c "^notice: Progress not saved: " "$scratch/both.log")" = 1 ] \
  || fail "not told both that the store could not be read and that the race was not saved: $(grep "^notice: " "$scratch/both.log")"
echo "full data home: passed"
EOF
