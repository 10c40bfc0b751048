#!/bin/sh
# Runs one fuzz target for a bounded time: tools/fuzz.sh TARGET SECONDS
# (TARGET: serialized_file, object_transfer, user_defaults, shader_text,
# image, obj_importer, content_json, web_stream, cooked_mesh, audio_clip,
# content_recipe; every target is listed in fuzz/CMakeLists.txt). New inputs go
# to build/fuzz/corpus/TARGET, crashes to build/fuzz/artifacts/TARGET; the
# seed corpus in fuzz/corpus/TARGET is read, never written. An input slower
# than 1 s or an allocation above 256 MB counts as a failure.
set -eu
usage="usage: $0 TARGET [SECONDS]  (SECONDS: a whole number above 0, default 60)"
case "${1:-}" in
    -h|--help) echo "$usage"; exit 0 ;;
esac
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "$usage" >&2
    exit 2
fi
target=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# libFuzzer takes "abc" as no limit at all and "1m" as 1: only a plain count.
case "$seconds" in
    ''|*[!0-9]*|0|0*) echo "$0: SECONDS takes a whole number of seconds above 0 (got \"$seconds\")" >&2; exit 2 ;;
esac
if ! grep -q "^vexel_fuzz_target($target " fuzz/CMakeLists.txt; then
    targets=$(sed -n 's/^vexel_fuzz_target(\([a-z_0-9]*\) .*/\1/p' fuzz/CMakeLists.txt | tr '\n' ' ')
    echo "$0: no fuzz target \"$target\" (the targets: $targets)" >&2
    exit 2
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$target" -j"${JOBS:-4}"
# Seeds the build makes from recipes are read with the seed corpus.
built=""
if [ "$target" = audio_clip ]; then
    cmake --build --preset fuzz --target vexel_sound_fixtures -j"${JOBS:-4}"
    built="$root/build/fuzz/tests/Audio/SoundFixtures"
fi
work="$root/build/fuzz/corpus/$target"
artifacts="$root/build/fuzz/artifacts/$target/"
mkdir -p "$work" "$artifacts"
# The machine may be shared: a lower priority, one process.
exec nice -n 10 "$root/build/fuzz/fuzz/fuzz_$target" \
    -max_total_time="$seconds" -timeout=1 -malloc_limit_mb=256 \
    -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$work" "$root/fuzz/corpus/$target" $built
