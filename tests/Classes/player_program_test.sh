#!/usr/bin/env bash
# Runs vexel-player headless as a person would: on the data folder the build
# made, on one with the global managers alone, and on a folder without
# "mainData".
# usage: player_program_test.sh <vexel-player> <vexel-data> <managed folder> <built data folder> <scratch folder> <game data folder>
#                               <vexel-netservices>
set -uo pipefail
player=$1 data_tool=$2 managed=$3 built=$4 scratch=$5 game=$6 netservices=$7
fail() { echo "FAILED: $*"; exit 1; }

rm -rf "$scratch" && mkdir -p "$scratch/data" "$scratch/empty" "$scratch/data-home"
# The runs keep their preferences in a data home of the test's own, never the user's.
export XDG_DATA_HOME="$scratch/data-home" XDG_CACHE_HOME="$scratch/cache-home"
cp -r "$managed" "$scratch/data/Managed"
"$data_tool" managers "$scratch/data/mainData" >/dev/null || fail "vexel-data could not write mainData"

# A folder without mainData: the two lines, status 1; the line names what
# was looked for, and a folder that is not there, with the system's reason.
out=$("$player" --headless --data "$scratch/empty" 2>&1); status=$?
[ $status -eq 1 ] || fail "empty folder: exit status $status, expected 1"
grep -qxF "No mainData file was found, quitting player! ($scratch/empty/mainData: No such file or directory)" <<<"$out" \
  || fail "empty folder: no mainData line naming the file in: $out"
grep -qx "   engine initialization failed" <<<"$out" || fail "empty folder: no engine line in: $out"
out=$("$player" --headless --data "$scratch/nowhere" 2>&1); status=$?
[ $status -eq 1 ] && grep -qxF "No mainData file was found, quitting player! ($scratch/nowhere: No such file or directory)" <<<"$out" \
  || fail "a missing data folder: status $status, the folder is not named: $out"
# Only that: no warning of the managed runtime about the folder it lacks.
grep -qiE "MONO_PATH|Mono path" <<<"$out" && fail "a missing data folder: the runtime's search path reached the terminal: $out"

# The built data: 120 frames, the report, a 480x320 picture, the log.
# A section's own report: frames 101 to 120. Each frame's time and its
# present's, a line a frame.
out=$(cd "$scratch" && "$player" --headless --data "$built" --frames 120 --fixed-step 0.016666667 \
      --screenshot out.png --log player.log --frame-report-from 101 --frame-times times.txt 2>&1); status=$?
[ $status -eq 0 ] || fail "data folder: exit status $status: $out"
grep -q "^frames: 120, frame time (input, loop, present): mean .* ms, 99th percentile .* ms$" <<<"$out" \
  || fail "data folder: no frame-time report in: $out"
grep -q "^frames from 101: 20, frame time (input, loop, present): mean .* ms, 99th percentile .* ms$" <<<"$out" \
  || fail "data folder: no report of frames 101 to 120 in: $out"
# The project's own data starts and runs without an error or exception.
grep -qx "log: 0 errors, 0 exceptions" <<<"$out" || fail "data folder: errors or exceptions were logged: $out"
[ -f "$scratch/out.png" ] || fail "no screenshot written"
[ "$(grep -cE '^[0-9]+ [0-9]+\.[0-9]{4} [0-9]+\.[0-9]{4}$' "$scratch/times.txt")" = 120 ] \
  || fail "the frame times file does not hold 120 frames: $(head -n 3 "$scratch/times.txt")"
[ "$(sed -n '2p;$p' "$scratch/times.txt" | cut -d' ' -f1 | tr '\n' ' ')" = "1 120 " ] \
  || fail "the frame times file does not run from frame 1 to 120"
awk 'NR > 1 && $3 > $2 { bad = 1 } END { exit bad }' "$scratch/times.txt" \
  || fail "a frame's present took longer than the frame"
# Output files that cannot be written are refused before the run, with the
# system's reason: a missing folder, a folder, a file in /proc. Errors go to
# standard error, the trace to standard output.
mkdir -p "$scratch/a folder"
for target in "no/such/folder/out:No such file or directory" "a folder:Is a directory" "/proc/vexel-out:No such file or directory"; do
  file=${target%%:*} reason=${target#*:}
  [ "${file:0:1}" = / ] || file="$scratch/$file"
  for option in --frame-times --screenshot; do
    out=$("$player" --headless --data "$built" --frames 3 $option "$file" 2>&1 >"$scratch/stdout"); status=$?
    [ $status -eq 2 ] || fail "$option $file: exit status $status, expected 2: $out"
    grep -qF "$file: $reason" <<<"$out" || grep -qF "there is no folder" <<<"$out" || fail "$option $file: not refused with the reason \"$reason\": $out"
    [ -s "$scratch/stdout" ] && fail "$option $file: printed on standard output: $(cat "$scratch/stdout")"
    grep -q "^frames:" <<<"$out" && fail "$option $file: the player ran first: $out"
  done
done
# A second player on the same data home is refused before it touches
# anything (its log included), with one line and status 1: the two would
# save their progress over each other's. The first player's claim ends with
# it, however it ends.
mkdir -p "$XDG_DATA_HOME/vexel"
echo "the first player's log" >"$scratch/first.log"
out=$(flock -n "$XDG_DATA_HOME/vexel" "$player" --headless --data "$built" --frames 3 --log "$scratch/first.log" 2>&1); status=$?
[ $status -eq 1 ] && [ "$(grep -c "another vexel-player is running on the same saved progress ($XDG_DATA_HOME/vexel)" <<<"$out")" = 1 ] \
  || fail "a second player: status $status, not refused with one line: $out"
grep -q "^frames:" <<<"$out" && fail "a second player ran: $out"
[ "$(cat "$scratch/first.log")" = "the first player's log" ] || fail "a refused second player touched the log"
out=$("$player" --headless --data "$built" --frames 3 2>&1) || fail "a player after the first ended: $out"
# Finding out that the picture can be written leaves no file behind.
"$player" --headless --data "$scratch/empty" --screenshot "$scratch/never.png" >/dev/null 2>&1
[ -e "$scratch/never.png" ] && fail "a run that did not start left its screenshot file behind"
size=$(od -An -tx1 -j16 -N8 "$scratch/out.png" | tr -d ' \n')
[ "$size" = "000001e000000140" ] || fail "screenshot is not 480x320 (IHDR $size)"
grep -q "^frames: 120" "$scratch/player.log" || fail "the log file has no copy of the report"
grep -q "applicationDidFinishLaunching" "$scratch/player.log" || fail "the log file has no host lines"
# The terminal gets what a player reads; the start-up detail (the script
# search path, the GL and its extension list, the host's lifecycle lines,
# a silent accelerometer registered again) and where each message was
# logged from go to the log file only.
# (The game's start logs messages: where they come from is such detail.)
terminal_keeps_to_the_player() { # what ran, output, log file, detail patterns...
  local what=$1 output=$2 log=$3 detail
  shift 3
  for detail in "^Mono path\[0\] = " "GL_OES_[a-z_]+ GL_" "^Renderer: " "^Creating OpenGLES" "^-> applicationDidFinishLaunching\(\)$" \
                "^-> force accelerometer registration$" "$@"; do
    grep -qE "$detail" <<<"$output" && fail "$what: the terminal shows the detail /$detail/: $(grep -E "$detail" <<<"$output" | head -n 2)"
    grep -qE "$detail" "$log" || fail "$what: the log file lacks the detail /$detail/"
  done
  grep -qE "^ ?$" <<<"$output" && fail "$what: the terminal shows blank lines: $output"
}
terminal_keeps_to_the_player "built data" "$out" "$scratch/player.log"

# Without --size the data's player settings choose: the game is portrait,
# 320x480. (At frame 200 the menu is in, whose scripts load class libraries,
# each said in the log's start-up detail.)
out=$(cd "$scratch" && "$player" --headless --data "$game" --frames 200 --fixed-step 0.016666667 --screenshot game.png --log game.log 2>&1) \
  || fail "game data: $out"
terminal_keeps_to_the_player "game data" "$out" "$scratch/game.log" "\(Filename: .* Line: [0-9]+\)" "^(Non )?[Pp]latform assembly: "
size=$(od -An -tx1 -j16 -N8 "$scratch/game.png" | tr -d ' \n')
[ "$size" = "00000140000001e0" ] || fail "the game's screenshot is not 320x480 (IHDR $size)"

# A long headless run keeps its memory: each frame is finished as a swap
# would finish it (the driver once kept every frame's work queued).
peak() {
  /usr/bin/time -f "%M" -o "$scratch/peak" "$player" --headless --data "$built" --frames "$1" --fixed-step 0.016666667 >/dev/null 2>&1 \
    || fail "--frames $1 did not run"
  cat "$scratch/peak"
}
short=$(peak 300) long=$(peak 2000)
[ "$long" -le $((short * 11 / 10)) ] || fail "peak memory grew from $short KB after 300 frames to $long KB after 2000"

# The same data in a folder of another name: the built-in resources are
# read from it too.
cp -r "$built" "$scratch/Elsewhere"
out=$("$player" --headless --data "$scratch/Elsewhere" --frames 30 --fixed-step 0.016666667 2>&1) \
  || fail "data folder of another name: $out"
grep -qx "log: 0 errors, 0 exceptions" <<<"$out" || fail "data folder of another name: errors were logged: $out"

# A damaged mainData names the file and the cause; a data folder without
# its engine assembly does not start (scripts are the game).
cp -r "$built" "$scratch/Damaged"
head -c 300 "$built/mainData" >"$scratch/Damaged/mainData"
out=$("$player" --headless --data "$scratch/Damaged" --frames 3 2>&1); status=$?
[ $status -eq 1 ] || fail "damaged mainData: exit status $status, expected 1: $out"
grep -q 'from "mainData": the file could not be read' <<<"$out" && grep -q "$scratch/Damaged" <<<"$out" \
  || fail "damaged mainData: the file, folder or cause is not named: $out"
cp "$built/mainData" "$scratch/Damaged/mainData"
rm "$scratch/Damaged/Managed/VexelEngine.dll"
out=$("$player" --headless --data "$scratch/Damaged" --frames 3 2>&1); status=$?
[ $status -eq 1 ] || fail "missing engine assembly: exit status $status, expected 1: $out"
grep -q "The engine assembly \"$scratch/Damaged/Managed/VexelEngine.dll\" could not be loaded" <<<"$out" \
  || fail "missing engine assembly: not named: $out"
grep -q "^frames:" <<<"$out" && fail "missing engine assembly: frames ran: $out"
# Nor one whose game assembly is not the one its build recorded: one byte
# changed ends the start with status 1 and a line naming the file, where
# the start screen once stayed for ever.
cp -r "$game" "$scratch/RefusedGame"
printf '\x5a' | dd of="$scratch/RefusedGame/Managed/Assembly-Game.dll" bs=1 seek=$(( $(stat -c %s "$game/Managed/Assembly-Game.dll") / 2 )) \
  conv=notrunc status=none
out=$("$player" --headless --data "$scratch/RefusedGame" --frames 30 --fixed-step 0.016666667 2>&1); status=$?
[ $status -eq 1 ] || fail "a changed game assembly: exit status $status, expected 1: $out"
# One line says it, naming the file and why.
grep -q "The assembly \"Managed/Assembly-Game.dll\" does not match the data folder's record" <<<"$out" \
  || fail "a changed game assembly: no line names it: $out"
[ "$(grep -c "Assembly-Game.dll" <<<"$out")" -eq 1 ] || fail "a changed game assembly: named more than once: $out"
grep -q "^frames:" <<<"$out" && fail "a changed game assembly: frames ran: $out"

# The README's by-hand build into a new folder finds the assemblies the build
# made and copies them in; the player runs the result. A --managed folder
# without the engine assembly is refused, nothing written.
content="$(cd "$(dirname "$0")/../.." && pwd)/Content"
out=$("$data_tool" build --content "$content" --out "$scratch/ByHand" 2>&1) || fail "by-hand build into a new folder: $out"
# Three named by the game's start-up file, and the engine's IL helpers.
grep -q "copied 4 script assemblies from .* into $scratch/ByHand/Managed" <<<"$out" || fail "by-hand build: assemblies not copied: $out"
[ -f "$scratch/ByHand/Managed/VexelRaw.dll" ] || fail "by-hand build: the engine's helper assembly is missing"
# The game service's registration comes along, and the record lists it
# with the assemblies.
cmp -s "$content/Services/game-service-registration.json" "$scratch/ByHand/game-service-registration.json" \
  || fail "by-hand build: the game service's registration was not copied: $out"
for file in game-service-registration.json mainData Managed/Assembly-Game.dll Managed/Assembly-Game.dll.mdb Managed/VexelRaw.dll; do
  grep -qE "^[0-9a-f]{64} [0-9]+ $file\$" "$scratch/ByHand/dataRecord" || fail "by-hand build: the record does not list $file"
done
out=$("$player" --headless --data "$scratch/ByHand" --frames 3 --fixed-step 0.016666667 2>&1) || fail "by-hand build does not run: $out"
grep -qx "log: 0 errors, 0 exceptions" <<<"$out" || fail "by-hand build: errors were logged: $out"
# Content of one level and no built-in resources of its own: the by-hand
# build brings the build's along, and the level, which has no halo, runs
# without an error.
mkdir -p "$scratch/OneLevel"
printf '%s\n' '[{"class": "GameObject", "id": 100, "m_Name": "Thing", "m_IsActive": 1,' \
  ' "m_Component": [{"first": 4, "second": {"ref": 101}}]},' \
  ' {"class": "Transform", "id": 101, "m_GameObject": {"ref": 100}}]' >"$scratch/OneLevel/mainData.json"
out=$("$data_tool" build --content "$scratch/OneLevel" --out "$scratch/OneLevelData" 2>&1) || fail "by-hand build of one level: $out"
grep -q "wrote $scratch/OneLevelData/vexel default resources (copied from .*)" <<<"$out" \
  || fail "by-hand build of one level: the built-in resources were not brought along: $out"
out=$("$player" --headless --data "$scratch/OneLevelData" --frames 3 --fixed-step 0.016666667 2>&1) || fail "one level does not run: $out"
grep -qx "log: 0 errors, 0 exceptions" <<<"$out" || fail "one level: errors were logged: $out"
out=$("$data_tool" build --content "$content" --out "$scratch/NoEngine" --managed "$scratch/empty" 2>&1); status=$?
[ $status -ne 0 ] && grep -q "$scratch/empty/VexelEngine.dll: no engine assembly in the folder given with --managed" <<<"$out" \
  || fail "--managed without the engine assembly: status $status: $out"
[ -e "$scratch/NoEngine/mainData" ] && fail "--managed without the engine assembly: data was written"

# Command-line mistakes are caught at start, in plain words.
out=$("$player" --headless --data "$scratch/data" --frames 0 2>&1); status=$?
[ $status -ne 0 ] || fail "--frames 0 was accepted"
grep -q 'takes a frame count above 0 (got "0")' <<<"$out" || fail "--frames 0: unclear message: $out"
[ ${#out} -lt 300 ] || fail "--frames 0: the message runs to ${#out} characters: $out"
out=$("$player" --headless --data "$scratch/data" --fixed-step -1 2>&1); status=$?
[ $status -ne 0 ] && grep -q 'takes a number of seconds above 0 (got "-1")' <<<"$out" || fail "--fixed-step -1: $out"
out=$("$player" --headless --data "$scratch/data" --frames 3 --input-script "$scratch" 2>&1); status=$?
[ $status -ne 0 ] && grep -q "is a folder, not an input script" <<<"$out" || fail "--input-script with a folder: $out"
out=$("$player" --headless --data "$scratch/data" --frames 3 --screenshot "$scratch/no/such/folder/x.png" 2>&1); status=$?
[ $status -eq 2 ] && grep -q "there is no folder $scratch/no/such/folder" <<<"$out" || fail "--screenshot into a missing folder: status $status: $out"
grep -q "^frames:" <<<"$out" && fail "--screenshot into a missing folder: frames ran first: $out"
# What the option parser makes of a dash: a long name typed with one dash is
# refused naming it, the help is -h or --help, and a value that starts with a
# dash is a value (a log named "-x.txt" is written).
while IFS='|' read -r args want_status want; do
  out=$(cd "$scratch" && eval "\"\$player\" $args" 2>&1); status=$?
  [ $status -eq "$want_status" ] && grep -qF -- "$want" <<<"$out" || fail "vexel-player $args: status $status, expected $want_status and \"$want\": $out"
done <<'CASES'
-headless|2|unknown option -headless (the options take two dashes: --headless)
--headless -frames 3|2|unknown option -frames (the options take two dashes: --frames)
-xyz|2|The following argument was not expected: -xyz
-h|0|Usage: vexel-player [OPTIONS]
--help|0|Usage: vexel-player [OPTIONS]
--headless --data "$scratch/data" --frames 2 --log -x.txt|0|log: 0 errors, 0 exceptions
CASES
[ -s "$scratch/-x.txt" ] || fail "--log -x.txt: the log was not written"
out=$("$player" --version 2>&1) && grep -qx "vexel-player [0-9.]*" <<<"$out" || fail "--version: $out"
out=$("$data_tool" --version 2>&1) && grep -qx "vexel-data [0-9.]*" <<<"$out" || fail "vexel-data --version: $out"
out=$("$netservices" --version 2>&1) && grep -qx "vexel-netservices [0-9.]*" <<<"$out" || fail "vexel-netservices --version: $out"
out=$("$netservices" --seconds 0 2>&1); status=$?
[ $status -eq 2 ] && grep -q 'takes a number of seconds above 0 (got "0")' <<<"$out" && [ ${#out} -lt 300 ] \
  || fail "vexel-netservices --seconds 0: status $status: $out"
grep -q -- "--seconds.*(default: 60)" <<<"$("$netservices" --help)" || fail "vexel-netservices --help does not give the 60 seconds: $("$netservices" --help)"

# The input script a run replays is never its recording (nor its log): the
# same file under another name is refused and left as it was.
printf '1 key-down a\n2 key-up a\n' >"$scratch/replay.txt"
cp "$scratch/replay.txt" "$scratch/replay.keep"
ln -sf replay.txt "$scratch/replay-link.txt"
for same in "$scratch/replay.txt" "$scratch/./replay.txt" "$scratch/replay-link.txt"; do
  for option in --record-input --log; do
    out=$("$player" --headless --data "$scratch/data" --frames 3 --input-script "$scratch/replay.txt" $option "$same" 2>&1); status=$?
    [ $status -eq 2 ] && grep -q "would overwrite the input script" <<<"$out" || fail "$option $same: status $status: $out"
    cmp -s "$scratch/replay.txt" "$scratch/replay.keep" || fail "$option $same: the input script was changed"
  done
done

# A display that names no server: said, status 1, no invisible run.
out=$(DISPLAY=:97 timeout 60 "$player" --data "$scratch/data" --frames 3 2>&1); status=$?
[ $status -eq 1 ] && grep -q "no display server answers at DISPLAY=:97" <<<"$out" && grep -q -- "--headless" <<<"$out" \
  || fail "a display with no server: status $status: $out"

# The data builder reads files only: a FIFO or a device in the content
# folder is refused by name, at once.
mkdir -p "$scratch/Special"
cp "$scratch/OneLevel/mainData.json" "$scratch/Special/"
mkfifo "$scratch/Special/waiting.png"
out=$(timeout 60 "$data_tool" build --content "$scratch/Special" --out "$scratch/SpecialData" 2>&1); status=$?
[ $status -eq 1 ] && grep -q "$scratch/Special/waiting.png: is a FIFO, not a file" <<<"$out" || fail "a FIFO in the content: status $status: $out"
rm "$scratch/Special/waiting.png"
mkdir -p "$scratch/Special/Textures"
ln -s /dev/zero "$scratch/Special/Textures/endless.png"
out=$(timeout 60 "$data_tool" build --content "$scratch/Special" --out "$scratch/SpecialData" 2>&1); status=$?
[ $status -eq 1 ] && grep -q "$scratch/Special/Textures/endless.png: is a device, not a file" <<<"$out" \
  || fail "a device in the content: status $status: $out"
[ -e "$scratch/SpecialData/mainData" ] && fail "special files in the content: data was written"

# Without a sound device one line says so, in the log too; the sound
# libraries print nothing of their own (ALSA alone, configured with no device).
printf '' >"$scratch/no-devices.conf"
out=$(ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH="$scratch/no-devices.conf" "$player" --headless --data "$scratch/data" --frames 3 \
      --log "$scratch/silent.log" 2>&1) || fail "no sound device: $out"
[ "$(grep -c "no sound device: the game runs silent" <<<"$out")" = 1 ] || fail "no sound device: not said once: $out"
grep -q "no sound device: the game runs silent" "$scratch/silent.log" || fail "no sound device: not in the log file"
grep -E "^ALSA lib|\(EE\)" <<<"$out" && fail "no sound device: the libraries printed their own lines: $out"

# The global managers alone, with their default values.
out=$("$player" --headless --data "$scratch/data" --frames 3 2>&1) || fail "global managers alone: $out"
# --frames 3 runs three frames; no display and no --headless says how to run headless.
out=$("$player" --headless --data "$scratch/data" --frames 3 2>&1) || fail "--frames 3: $out"
grep -q "^frames: 3," <<<"$out" || fail "--frames 3 did not run three frames: $out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$player" --data "$scratch/data" 2>&1); status=$?
[ $status -eq 1 ] || fail "no display: exit status $status, expected 1"
grep -q -- "--headless" <<<"$out" || fail "no display: does not say how to run headless: $out"
echo "vexel-player: all cases passed"
