#!/usr/bin/env bash
# The game's X connection cut at a request once the window is made, as a
# server that kills its client does (xdotool windowkill): a sample of the
# request table (the whole table: tools/request_cut_sweep.py). The loss is
# noticed inside the library's own call, which then goes on from a dead
# connection: the GetModifierMapping a FocusIn brings (the keyboard's state
# read again; its reply never comes and the library's answer is empty),
# the present's request on each path (the shared-memory put; the GL swap's
# put without MIT-SHM), the event pump's key map read on a key, and the
# window destroyed then its connection killed once the player has said so
# (windowkill's two losses, the window's seen first: one line). Each
# must end with status 1 and the one line "vexel-player: the window is gone
# (...)", with no crash, no process left, and the preferences whole.
# usage: request_cut_test.sh <vexel-player> <game data folder>
set -uo pipefail
player=$1 data=$2
# Each case keeps its own homes; anything run outside a case keeps the test's, never the user's.
homes=$(mktemp -d)
trap 'rm -rf "$homes"' EXIT
export XDG_DATA_HOME="$homes/data" XDG_CACHE_HOME="$homes/cache"
python3 "$(dirname "$0")/../../tools/request_cut_sweep.py" "$player" "$data" --jobs 2 \
  --case shm/GetModifierMapping/focus --case shm/MIT-SHM:PutImage/1 --case noshm/PutImage/1 \
  --case shm/XKEYBOARD:GetMap/1 --case shm/killed/destroyed
