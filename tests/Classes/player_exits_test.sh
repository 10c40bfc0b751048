#!/usr/bin/env bash
# The ways the player ends on an error once the engine has started, each run
# several times (a crash at exit came about one run in five): each prints its
# error and ends with status 1 through the engine's orderly shutdown. A
# crash, a hang or a sanitizer report fails the test, whatever the status.
# usage: player_exits_test.sh <vexel-player> <built data folder> <scratch> [runs]
set -uo pipefail
player=$1 built=$2 scratch=$3 runs=${4:-5}
fail() { echo "FAILED: $*"; exit 1; }

rm -rf "$scratch" && mkdir -p "$scratch/empty" "$scratch/data-home"
# The runs keep their preferences in a data home of the test's own.
export XDG_DATA_HOME="$scratch/data-home" XDG_CACHE_HOME="$scratch/cache-home"

# A UDP port on 127.0.0.1 held by another process, for --net-server.
python3 -c '
import os, socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(900)
' "$scratch/port" &
holder=$!
trap 'kill $holder 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.1; done
[ -s "$scratch/port" ] || fail "no port could be held for the --net-server case"
port=$(cat "$scratch/port")

# <name> <line the run must print> <player arguments...>
expect_error_exit() {
  local name=$1 line=$2; shift 2
  local run out status
  for run in $(seq "$runs"); do
    out=$(timeout 120 "$player" --headless --frames 30 "$@" 2>&1); status=$?
    if grep -Eq "ERROR: [A-Za-z]+Sanitizer|runtime error:|corrupted|Segmentation fault|Got a SIG|Native stacktrace" <<<"$out"; then
      fail "$name (run $run): a crash or a sanitizer report: $out"
    fi
    [ $status -eq 1 ] || fail "$name (run $run): exit status $status, expected 1: $out"
    grep -qF -- "$line" <<<"$out" || fail "$name (run $run): no \"$line\" in: $out"
    grep -q "^frames:" <<<"$out" && fail "$name (run $run): frames ran: $out"
  done
  echo "$name: $runs runs ended with status 1"
}

expect_error_exit "a host that does not exist" "vexel-player: cannot connect to no.such.host.invalid:25000" \
  --data "$built" --net-connect no.such.host.invalid:25000
expect_error_exit "a port already bound" "vexel-player: cannot serve on 127.0.0.1:$port" --data "$built" --net-server "$port"
expect_error_exit "a folder without mainData" "   engine intialization failed" --data "$scratch/empty"
echo "player exits: all cases passed"
