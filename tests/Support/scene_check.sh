#!/usr/bin/env bash
# Runs one scene check: the player, headless, on the scene's data folder
# under a fixed step for a fixed number of frames, then judges its output.
# It fails, saying why, when the player's exit status is not 0, a check
# component logged no summary, a check failed, no check passed, the errors
# and exceptions logged differ from those the checks expected, or the
# golden frame differs.
# usage: scene_check.sh --player P --data DIR --frames N --scratch DIR [--name NAME]
#                       [--input FILE] [--golden FRAME PNG... --compare TOOL] [--repeat]
#                       [--restart] [--step SECONDS] [--size WxH] [--expect-failure REASON]
# The player keeps its preferences in a data home of the run's own
# (XDG_DATA_HOME=SCRATCH.data-home) and its caches in a cache home beside it
# (XDG_CACHE_HOME=SCRATCH.cache-home), fresh for every run, so no run sees or
# changes the user's files or another run's.
# --repeat runs the player a second time and fails unless it prints the same
# lines (but the frame-time report).
# --restart runs the player a second time on the first run's data home (what
# a player finds after a restart); both runs are judged. The player sees
# VEXEL_SCENE_RUN=1 or 2.
# --golden may be given several times: each frame is compared with its own
# picture.
# --step runs under another fixed step than 1/60 s (a slow frame rate).
# --size gives the player another screen size than 480 x 320.
# --lock FILE holds an exclusive lock on FILE for the whole run (a fixed port
# that other checkouts' test runs on the machine use too).
# --expect-failure turns the result round for the runner's own tests: it
# passes only when the run fails with a reason containing REASON.
# A sanitizer's report in the player's output fails the check in any case,
# an expected failure included: a sanitizer ends the player with the same
# status 1 that an expected refusal has.
set -uo pipefail
player="" data="" frames="" scratch="" name="scene" input="" golden_frames=() goldens=() compare="" expect="" repeat=0 restart=0 step=0.016666667 size=480x320 lock=""
while [ $# -gt 0 ]; do
  case $1 in
    --player) player=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --scratch) scratch=$2; shift 2 ;;
    --name) name=$2; shift 2 ;;
    --input) input=$2; shift 2 ;;
    --golden) golden_frames+=("$2"); goldens+=("$3"); shift 3 ;;
    --compare) compare=$2; shift 2 ;;
    --expect-failure) expect=$2; shift 2 ;;
    --repeat) repeat=1; shift ;;
    --restart) restart=1; shift ;;
    --step) step=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --lock) lock=$2; shift 2 ;;
    *) echo "scene_check.sh: unknown argument $1"; exit 2 ;;
  esac
done
[ -n "$player" ] && [ -n "$data" ] && [ -n "$frames" ] && [ -n "$scratch" ] || { echo "scene_check.sh: --player, --data, --frames and --scratch are required"; exit 2; }

# A resource of the machine (a fixed loopback port) that other suites on it
# use as well: the run holds the lock file's lock until it ends.
if [ -n "$lock" ]; then
  # Read-only: the file may be another user's (a lock needs no write access).
  [ -e "$lock" ] || : >>"$lock"
  exec 9<"$lock" || { echo "scene_check.sh: cannot open the lock file $lock"; exit 2; }
  flock 9 || { echo "scene_check.sh: cannot lock $lock"; exit 2; }
fi

reasons=()
sanitizer_reports=()
home="$scratch.data-home"
cache_home="$scratch.cache-home"
# judge RUN KEEP_HOME
judge() {
  rm -rf "$scratch" && mkdir -p "$scratch"
  if [ "$2" -eq 0 ]; then
    rm -rf "$home" "$cache_home" && mkdir -p "$home" "$cache_home"
  fi
  local out="$scratch/player.out"
  # A scene's own mainData seldom sets a screen size: every scene sees the
  # same 480 x 320 points unless it asks for another size.
  local args=(--headless --fixed-step "$step" --frames "$frames" --size "$size" --data "$data")
  [ -n "$input" ] && args+=(--input-script "$input")
  [ ${#goldens[@]} -gt 0 ] && args+=(--screenshot-every "$every" "$scratch/frames")
  (cd "$scratch" && LP_NATIVE_VECTOR_WIDTH=128 XDG_DATA_HOME="$home" XDG_CACHE_HOME="$cache_home" VEXEL_SCENE_RUN=$1 timeout 300 "$player" "${args[@]}") >"$out" 2>&1
  local status=$?
  [ $status -eq 0 ] || reasons+=("the player exited with status $status")
  local report
  report=$(grep -aE 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "$out" | sed -n '1,5p')
  if [ -n "$report" ]; then
    sanitizer_reports+=("a sanitizer reported (see $out):
$report")
    reasons+=("${sanitizer_reports[@]: -1}")
  fi

  # Check components: each one that started must have logged its summary.
  local summaries passed=0 failed=0 expected=0
  summaries=$(grep -E '^scene checks [^:]+: [0-9]+ passed, [0-9]+ failed, [0-9]+ expected logs' "$out")
  local started
  started=$(grep -cE '^scene check started: ' "$out")
  local count
  count=$(grep -cE '^scene checks ' <<<"$summaries")
  [ -n "$summaries" ] || count=0
  if [ "$count" -lt "$started" ]; then
    reasons+=("$started check components started but only $count logged a summary")
  fi
  while read -r line; do
    [ -n "$line" ] || continue
    local p f e
    p=$(sed -E 's/^scene checks [^:]+: ([0-9]+) passed.*/\1/' <<<"$line")
    f=$(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")
    e=$(sed -E 's/.* ([0-9]+) expected logs.*/\1/' <<<"$line")
    passed=$((passed + p)); failed=$((failed + f)); expected=$((expected + e))
    grep -q "did not finish" <<<"$line" && reasons+=("a check did not finish: $(sed -E 's/ \(Filename:.*//' <<<"$line")")
  done <<<"$summaries"
  [ "$count" -gt 0 ] || reasons+=("no check component logged a summary")
  if [ "$failed" -gt 0 ]; then
    reasons+=("$failed checks failed:
$(grep -E '^check failed: ' "$out" | sed -E 's/ \(Filename:.*//')")
  fi
  [ "$count" -gt 0 ] && [ "$passed" -eq 0 ] && reasons+=("no check passed")

  # The player's own count of the errors and exceptions logged.
  local tally errors exceptions
  tally=$(grep -E '^log: [0-9]+ errors, [0-9]+ exceptions$' "$out" | tail -n 1)
  if [ -z "$tally" ]; then
    reasons+=("the player printed no \"log: N errors, N exceptions\" line")
  else
    errors=$(sed -E 's/^log: ([0-9]+) errors.*/\1/' <<<"$tally")
    exceptions=$(sed -E 's/.* ([0-9]+) exceptions$/\1/' <<<"$tally")
    if [ $((errors + exceptions)) -ne "$expected" ]; then
      reasons+=("the player logged $errors errors and $exceptions exceptions, the checks expected $expected")
    fi
  fi

  local k
  for k in "${!goldens[@]}"; do
    local shot golden_frame=${golden_frames[$k]} golden=${goldens[$k]} difference
    shot=$(printf '%s/frames/frame%05d.png' "$scratch" "$golden_frame")
    difference="$scratch/difference.png"
    [ ${#goldens[@]} -gt 1 ] && difference=$(printf '%s/difference%05d.png' "$scratch" "$golden_frame")
    if [ ! -f "$shot" ]; then
      reasons+=("no picture of frame $golden_frame was written")
    else
      local result
      result=$("$compare" "$shot" "$golden" "$difference" 2>&1) ||
        reasons+=("frame $golden_frame differs from $golden: $result (see $shot and $difference)")
    fi
  done
}
# The player writes every N-th frame: N divides every golden frame.
gcd() { local a=$1 b=$2 t; while [ "$b" -ne 0 ]; do t=$((a % b)); a=$b; b=$t; done; echo "$a"; }
every=0
for f in "${golden_frames[@]}"; do
  every=$(gcd "$f" "$every")
done
judge 1 0
out="$scratch/player.out"
if [ $restart -eq 1 ] && [ ${#reasons[@]} -eq 0 ]; then
  first="$scratch.first"
  rm -rf "$first" && mv "$scratch" "$first"
  judge 2 1
  [ ${#reasons[@]} -eq 0 ] || reasons=("after the restart:" "${reasons[@]}")
fi
if [ $repeat -eq 1 ] && [ ${#reasons[@]} -eq 0 ]; then
  first="$scratch.first"
  rm -rf "$first" && mv "$scratch" "$first"
  judge 1 0
  if ! diff -u <(grep -v '^frames: ' "$first/player.out") <(grep -v '^frames: ' "$out") >"$scratch/repeat.diff"; then
    reasons+=("a second run printed other lines (see $scratch/repeat.diff):
$(head -n 20 "$scratch/repeat.diff")")
  fi
fi

if [ -n "$expect" ]; then
  if [ ${#sanitizer_reports[@]} -gt 0 ]; then
    echo "FAILED: scene $name: a sanitizer report fails it, whatever failure was expected (\"$expect\"):"
    printf '  %s\n' "${sanitizer_reports[@]}"
    exit 1
  fi
  if [ ${#reasons[@]} -eq 0 ]; then
    echo "FAILED: scene $name passed, but it must fail with \"$expect\""
    exit 1
  fi
  for r in "${reasons[@]}"; do
    if grep -qF -- "$expect" <<<"$r"; then
      echo "scene $name failed as it must: $r"
      exit 0
    fi
  done
  echo "FAILED: scene $name failed, but not with \"$expect\":"
  printf '  %s\n' "${reasons[@]}"
  exit 1
fi
if [ ${#reasons[@]} -gt 0 ]; then
  echo "FAILED: scene $name:"
  printf '  %s\n' "${reasons[@]}"
  echo "--- errors and exceptions the player logged (all output: $out):"
  grep -nE -B1 'Error|error|Exception|exception|check failed' "$out" | grep -v '^--$' | sed -n '1,60p'
  exit 1
fi
grep -E '^scene checks ' "$out" | sed -E 's/ \(Filename:.*//'
echo "scene $name passed"
