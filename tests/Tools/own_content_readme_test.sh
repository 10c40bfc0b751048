#!/usr/bin/env bash
# A newcomer's own content with a script, made with the README's own
# commands (its section "Your own content with a script"), run from a
# folder laid out as the project's: build/default is the build, examples
# the project's examples. The player runs headless for a few frames (a
# command already headless as it is written) and prints the scripts'
# lines, without an error: a turning cube, and a cube moved by a tween at
# each scripted click on a kit button.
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
played=""
while IFS= read -r command; do
  # A step that opens a window runs headless here, a few frames.
  if [[ "$command" == build/default/vexel-player* && "$command" != *--headless* ]]; then
    command+=" --headless --frames 20 --fixed-step 0.016666667"
  fi
  out=$(bash -c "$command" 2>&1) || fail "\"$command\" failed: $out"
  if [[ "$command" == build/default/vexel-player* ]]; then
    grep -qx "log: 0 errors, 0 exceptions" <<<"$out" || fail "\"$command\" logged errors: $out"
    played+="$out"$'\n'
  fi
done <<<"$commands"
# Each example's script ran; the button's clicks moved the cube there and back.
for line in "Spinner: a cube turning at 90 degrees a second" "Pusher: click the button to slide the cube" \
            "Pusher: pushed, the cube slides to x 1.5" "Pusher: the cube arrived at x 1.5" \
            "Pusher: pushed, the cube slides to x -1.5" "Pusher: the cube arrived at x -1.5"; do
  grep -qx "$line" <<<"$played" || fail "no \"$line\" in: $played"
done
echo "the README's own content runs: $(grep -c . <<<"$commands") commands"
