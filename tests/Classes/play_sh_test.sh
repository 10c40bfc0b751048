#!/usr/bin/env bash
# ./play.sh as a newcomer meets it: each step says what it does before it
# runs (the set-up and the configure take a while and print little), the
# configure's long report stays out of the way unless it fails, and the
# player gets the arguments. The set-up, cmake and the player are stand-ins
# that only say they ran.
# usage: play_sh_test.sh <play.sh> <scratch>
set -uo pipefail
play=$1 scratch=$2
fail() { echo "FAILED: $*"; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch/tree/tools" "$scratch/tree/build/default" "$scratch/bin"
# Stand-ins only, but should anything reach further it finds homes of the
# test's own, never the user's.
export XDG_DATA_HOME="$scratch/data-home" XDG_CACHE_HOME="$scratch/cache-home"
cp "$play" "$scratch/tree/play.sh"
printf '#!/bin/sh\necho "stand-in: setup"\n' >"$scratch/tree/tools/setup.sh"
printf '#!/bin/sh\necho "stand-in: player $*"\n' >"$scratch/tree/build/default/vexel-player"
cat >"$scratch/bin/cmake" <<'STUB'
#!/bin/sh
if [ "$1" = --build ]; then echo "stand-in: build"; exit 0; fi
echo "-- a configure line"
exit "${CONFIGURE_STATUS:-0}"
STUB
chmod +x "$scratch/tree/play.sh" "$scratch/tree/tools/setup.sh" "$scratch/tree/build/default/vexel-player" "$scratch/bin/cmake"

out=$(PATH="$scratch/bin:$PATH" "$scratch/tree/play.sh" --size 640x960 2>&1); status=$?
[ $status -eq 0 ] || fail "exit status $status: $out"
# Each step's line comes before what the step prints, in this order.
expected='^play\.sh: checking the Debian packages
^stand-in: setup$
^play\.sh: configuring the build
^play\.sh: building
^stand-in: build$
^play\.sh: starting the game: build/default/vexel-player --size 640x960$
^stand-in: player --size 640x960$'
lines=$(grep -E '^(play\.sh|stand-in):' <<<"$out")
[ "$(wc -l <<<"$lines")" = 7 ] || fail "not one line per step: $out"
paste <(printf '%s\n' "$lines") <(printf '%s\n' "$expected") | while IFS=$'\t' read -r line pattern; do
  grep -qE "$pattern" <<<"$line" || { echo "FAILED: \"$line\" where \"$pattern\" was expected, in: $out"; exit 1; }
done || exit 1
grep -q "a configure line" <<<"$out" && fail "the configure's report was printed although it succeeded: $out"

# A failing configure shows its report and says so; nothing is built or started.
out=$(CONFIGURE_STATUS=1 PATH="$scratch/bin:$PATH" "$scratch/tree/play.sh" 2>&1); status=$?
[ $status -ne 0 ] || fail "a failed configure ended with status 0: $out"
grep -q "^-- a configure line$" <<<"$out" || fail "a failed configure's report was not shown: $out"
grep -q "^play\.sh: configuring failed" <<<"$out" || fail "a failed configure was not named: $out"
grep -q "stand-in: \(build\|player\)" <<<"$out" && fail "a failed configure went on: $out"
echo "play.sh says each step"
