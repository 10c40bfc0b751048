#!/usr/bin/env bash
# Shows why the suite's scripts read a program's whole output before they
# decide from it: the same question ("does ldd list X?") asked RUNS times on
# one core shared with busy loops, the old way (`ldd P | grep -q X` under
# pipefail, where grep may leave at its match and ldd die of SIGPIPE) and
# the way the suite asks it now (the list read whole, then grep). Prints how
# often each way answered wrong; the second must be never.
# usage: tools/pipe_race_proof.sh [--runs N] [--core C] [--busy N] [PROGRAM [NAME]]
# PROGRAM defaults to build/default/vexel-player, NAME to the first library
# ldd lists for it (the earlier the match, the more ldd has left to write).
set -euo pipefail
runs=300 core=0 busy=2
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --runs) runs=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    -*) echo "tools/pipe_race_proof.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
cd "$(dirname "$0")/.."
program=${1:-build/default/vexel-player}
[ -x "$program" ] || { echo "tools/pipe_race_proof.sh: no program $program (build it first)" >&2; exit 2; }
list=$(ldd "$program")
name=${2:-$(awk 'NR == 1 {print $1}' <<<"$list")}
grep -qF "$name" <<<"$list" || { echo "tools/pipe_race_proof.sh: ldd does not list $name for $program" >&2; exit 2; }

loops=()
trap 'kill "${loops[@]}" 2>/dev/null || true' EXIT
for _ in $(seq "$busy"); do
  taskset -c "$core" bash -c 'while :; do :; done' &
  loops+=($!)
done

old_wrong=0 new_wrong=0
for _ in $(seq "$runs"); do
  # The old way: the pipe's status, which is ldd's death when grep left first.
  taskset -c "$core" bash -o pipefail -c 'ldd "$1" | grep -qF "$2"' _ "$program" "$name" || old_wrong=$((old_wrong + 1))
  # The suite's way: the whole list, then the question.
  taskset -c "$core" bash -o pipefail -c 'list=$(ldd "$1") && grep -qF "$2" <<<"$list"' _ "$program" "$name" ||
    new_wrong=$((new_wrong + 1))
done
echo "does ldd list $name for $program, asked $runs times each on core $core beside $busy busy loops:"
echo "  ldd | grep -q (the pipe's status): wrong $old_wrong times"
echo "  the list read whole, then grep:   wrong $new_wrong times"
[ "$new_wrong" -eq 0 ]
