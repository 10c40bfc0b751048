#!/usr/bin/env bash
# A newcomer's own content with a script, made with the README's own
# commands (its section "Your own content with a script"), run from a
# folder laid out as the project's: build/default is the build, examples
# the project's examples. The player runs headless for a few frames and
# prints the script's line, without an error.
# usage: own_content_readme_test.sh <README.md> <examples folder> <build folder> <scratch>
set -uo pipefail
readme=$1 examples=$2 build=$3 scratch=$4
fail() { echo "FAILED: $*"; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch/project/build" "$scratch/home" "$scratch/cache"
ln -s "$build" "$scratch/project/build/default"
ln -s "$examples" "$scratch/project/examples"
export XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache"

# The section's commands: its indented lines, up to the next heading.
commands=$(awk '/^### Your own content with a script/ {on = 1; next} on && /^#/ {exit} on && /^    [^ ]/ {sub(/^    /, ""); print}' "$readme")
[ -n "$commands" ] || fail "the README has no commands under \"Your own content with a script\""
grep -q "vexel-player" <<<"$commands" || fail "the README's commands do not play the content: $commands"
cd "$scratch/project" || exit 1
while IFS= read -r command; do
  # The last step opens a window: here it runs headless, a few frames.
  if [[ "$command" == build/default/vexel-player* ]]; then
    command+=" --headless --frames 20 --fixed-step 0.016666667"
  fi
  out=$(bash -c "$command" 2>&1) || fail "\"$command\" failed: $out"
done <<<"$commands"
grep -q "^Spinner: a cube turning at 90 degrees a second$" <<<"$out" || fail "the script did not run: $out"
grep -qx "log: 0 errors, 0 exceptions" <<<"$out" || fail "the content logged errors: $out"
echo "the README's own content runs: $(grep -c . <<<"$commands") commands"
