#!/usr/bin/env bash
# A newcomer's mistakes on the README's examples, each made on a copy of an
# example and built and played with the README's own commands: each must
# end with its status and say the line that names what is wrong and where,
# and none may say what is not wrong.
# usage: newcomer_mistakes_test.sh <examples folder> <build folder> <scratch>
set -uo pipefail
examples=$1 build=$2 scratch=$3
fail() { echo "FAILED: $*"; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch/home" "$scratch/cache"
export XDG_DATA_HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache"
player=$build/vexel-player data_tool=$build/Tools/DataBuilder/vexel-data managed=$build/Data/Managed
[ -x "$player" ] && [ -x "$data_tool" ] && [ -f "$managed/Assembly-Plugins.dll" ] || fail "no build in $build"

# make <case> <example> <assembly name>: the example copied to the case's
# folder ($scratch/<case>/content), ready for its mistake.
make_copy() {
  rm -rf "$scratch/$1" && mkdir -p "$scratch/$1/Data/Managed" && cp -r "$examples/$2" "$scratch/$1/content"
}
# build <case> <assembly>: the README's commands, the compiler's and the
# data builder's; the builder's output and status are the case's.
build() {
  local dir=$scratch/$1
  mcs -debug -target:library -out:"$dir/Data/Managed/$2" -r:"$managed/VexelEngine.dll" -r:"$managed/Assembly-Plugins.dll" \
    "$dir"/content/*.cs >"$dir/mcs.out" 2>&1 || fail "$1: the example does not compile: $(cat "$dir/mcs.out")"
  "$data_tool" build --content "$dir/content" --out "$dir/Data" >"$dir/out" 2>&1
}
play() {
  local dir=$scratch/$1; shift
  "$player" --data "$dir/Data" --headless --fixed-step 0.016666667 "$@" >"$dir/out" 2>&1
}
# expect <case> <status> <status wanted> <line wanted> [a text that must not be said]
expect() {
  local out=$scratch/$1/out
  [ "$2" -eq "$3" ] || fail "$1: status $2, expected $3: $(cat "$out")"
  grep -qF -- "$4" "$out" || fail "$1: no \"$4\" in: $(cat "$out")"
  if [ -n "${5:-}" ] && grep -qF -- "$5" "$out"; then fail "$1: \"$5\" was said: $(cat "$out")"; fi
  echo "$1: status $2, named"
}
edit() { python3 -c "import sys; p=sys.argv[1]; s=open(p).read(); assert sys.argv[2] in s, sys.argv[2]; open(p,'w').write(s.replace(sys.argv[2], sys.argv[3]))" "$@"; }

# The examples as they stand: the set-up holds.
make_copy plain Hello && build plain Assembly-Hello.dll; expect plain $? 0 "wrote"
play plain --frames 3; expect plain $? 0 "Spinner: a cube turning at 90 degrees a second"
grep -qx "log: 0 errors, 0 exceptions" "$scratch/plain/out" || fail "plain: errors logged: $(cat "$scratch/plain/out")"

# A class misspelt in the MonoScript, and a class renamed in its .cs only:
# the build names the class, the assembly and the MonoScript's line, not
# the script's fields.
make_copy misspelt Hello && edit "$scratch/misspelt/content/mainData.json" '"m_ClassName": "Spinner"' '"m_ClassName": "Spiner"'
build misspelt Assembly-Hello.dll
expect misspelt $? 1 "no script instance: MonoScript 30 ($scratch/misspelt/content/mainData.json:7) names the class 'Spiner', which Assembly-Hello.dll does not have" "unknown field"
make_copy renamed Hello && edit "$scratch/renamed/content/Spinner.cs" "public class Spinner " "public class Spinning "
build renamed Assembly-Hello.dll
expect renamed $? 1 "names the class 'Spinner', which Assembly-Hello.dll does not have" "unknown field"

# The script assembly missing from the data folder, or damaged: said once
# by its file, and no script's file name blamed; a damaged one, which the
# data's record refuses, ends the run.
make_copy missing Hello && build missing Assembly-Hello.dll && rm "$scratch/missing/Data/Managed/Assembly-Hello.dll"
play missing --frames 3
expect missing $? 0 "The script assembly \"Managed/Assembly-Hello.dll\" is missing: its scripts (such as 'Spinner') cannot run" "does not match the file name"
make_copy damaged Hello && build damaged Assembly-Hello.dll && truncate -s 3000 "$scratch/damaged/Data/Managed/Assembly-Hello.dll"
play damaged --frames 3
expect damaged $? 1 "The assembly \"Managed/Assembly-Hello.dll\" does not match the data folder's record dataRecord" "does not match the file name"

# The compiler's step forgotten: the build names the assembly once, by the
# file it should be, and blames no class.
make_copy forgotten Hello
"$data_tool" build --content "$scratch/forgotten/content" --out "$scratch/forgotten/Data" >"$scratch/forgotten/out" 2>&1
expect forgotten $? 1 "$scratch/forgotten/Data/Managed/Assembly-Hello.dll: the script assembly is not there" "m_ClassName"
[ "$(grep -c "Assembly-Hello.dll" "$scratch/forgotten/out")" -eq 1 ] || fail "forgotten: the assembly is named more than once: $(cat "$scratch/forgotten/out")"
# One damaged before the build: refused before anything is read, said once,
# and no class blamed.
make_copy refused Hello && build refused Assembly-Hello.dll && truncate -s 3000 "$scratch/refused/Data/Managed/Assembly-Hello.dll"
"$data_tool" build --content "$scratch/refused/content" --out "$scratch/refused/Data" >"$scratch/refused/out" 2>&1
expect refused $? 1 "Data/Managed/Assembly-Hello.dll: the assembly is refused: it is damaged" "m_ClassName"
[ "$(grep -c "Assembly-Hello.dll" "$scratch/refused/out")" -eq 1 ] || fail "refused: the assembly is named more than once: $(cat "$scratch/refused/out")"

# A script changed and compiled again, then recorded by the path the
# compiler was given (from the current folder): the next start takes it. A
# misspelt name is refused with status 1, naming it.
make_copy recompiled Hello && build recompiled Assembly-Hello.dll
edit "$scratch/recompiled/content/Spinner.cs" '"Spinner: a cube turning at "' '"Spinner, compiled again: a cube turning at "'
mcs -debug -target:library -out:"$scratch/recompiled/Data/Managed/Assembly-Hello.dll" -r:"$managed/VexelEngine.dll" \
  "$scratch/recompiled"/content/*.cs >"$scratch/recompiled/mcs.out" 2>&1 || fail "recompiled: $(cat "$scratch/recompiled/mcs.out")"
(cd "$scratch" && "$data_tool" record --out recompiled/Data recompiled/Data/Managed/Assembly-Helo.dll) >"$scratch/recompiled/out" 2>&1
expect recompiled $? 1 "recompiled/Data/Managed/Assembly-Helo.dll: no such file in the data folder"
(cd "$scratch" && "$data_tool" record --out recompiled/Data recompiled/Data/Managed/Assembly-Hello.dll \
  recompiled/Data/Managed/Assembly-Hello.dll.mdb) >"$scratch/recompiled/out" 2>&1 || fail "recompiled: not recorded: $(cat "$scratch/recompiled/out")"
play recompiled --frames 3; expect recompiled $? 0 "Spinner, compiled again: a cube turning at 90 degrees a second" "dataRecord"

# A plug-in class added by name without its MonoScript in the content: the
# class is named.
make_copy unlisted Button && edit "$scratch/unlisted/content/mainData.json" '{"ref": 30}, {"ref": 31}, {"ref": 32}' '{"ref": 30}, {"ref": 32}'
build unlisted Assembly-Button.dll; expect unlisted $? 0 "wrote"
play unlisted --frames 20 --input-script "$examples/Button/push.input"
expect unlisted $? 0 "Can't add component because class 'TweenEngine' doesn't exist!"

# An exception in a script names the script's file and line (the README's
# compiler line writes the symbol file the player reads).
make_copy throws Hello && edit "$scratch/throws/content/Spinner.cs" "cube.transform.Rotate(" "if (Time.time > 0.05f) throw new System.InvalidOperationException(\"turned too far\"); cube.transform.Rotate("
line=$(grep -n "turned too far" "$scratch/throws/content/Spinner.cs" | cut -d: -f1)
build throws Assembly-Hello.dll && play throws --frames 6
expect throws $? 0 "content/Spinner.cs:$line" ":0)"

# Two own assemblies, the listed one using the other, both compiled into a
# new data folder's Managed: the build reads them as the player does (the
# one used found beside its user), and the game runs it.
make_copy twoown Hello && mkdir -p "$scratch/twoown/lib"
printf 'public static class HelloWords\n{\n    public static string Say() { return "words from the second assembly"; }\n}\n' >"$scratch/twoown/lib/HelloWords.cs"
mcs -debug -target:library -out:"$scratch/twoown/Data/Managed/Assembly-HelloWords.dll" "$scratch/twoown/lib/HelloWords.cs" \
  >"$scratch/twoown/mcs.out" 2>&1 || fail "twoown: the second assembly does not compile: $(cat "$scratch/twoown/mcs.out")"
edit "$scratch/twoown/content/Spinner.cs" 'Debug.Log("Spinner: a cube' 'Debug.Log(HelloWords.Say()); Debug.Log("Spinner: a cube'
mcs -debug -target:library -out:"$scratch/twoown/Data/Managed/Assembly-Hello.dll" -r:"$managed/VexelEngine.dll" \
  -r:"$scratch/twoown/Data/Managed/Assembly-HelloWords.dll" "$scratch/twoown"/content/*.cs >"$scratch/twoown/mcs.out" 2>&1 ||
  fail "twoown: the example does not compile: $(cat "$scratch/twoown/mcs.out")"
"$data_tool" build --content "$scratch/twoown/content" --out "$scratch/twoown/Data" >"$scratch/twoown/out" 2>&1
expect twoown $? 0 "wrote" "missing"
play twoown --frames 3; expect twoown $? 0 "words from the second assembly"

# Option typos, one dash and two: status 2 and the option named.
for typo in -headless -frames --hedless --frame; do
  mkdir -p "$scratch/typo$typo"
  "$player" $typo --data "$scratch/plain/Data" --frames 3 >"$scratch/typo$typo/out" 2>&1
  expect "typo$typo" $? 2 "$typo"
done
echo "newcomer mistakes: all named"
