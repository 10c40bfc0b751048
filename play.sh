#!/usr/bin/env bash
# Sets up, builds everything (engine, managed assemblies, data) and plays.
# Arguments go to the player (see `build/default/vexel-player --help`); without
# a display, run `./play.sh --headless --frames 120 --screenshot out.png`.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/default/vexel-player "$@"
