#!/usr/bin/env bash
# Sets up, builds everything (engine, managed assemblies, data) and plays.
# Arguments go to the player (see `build/default/vexel-player --help`); without
# a display, run `./play.sh --headless --frames 120 --screenshot out.png`.
set -euo pipefail
cd "$(dirname "$0")"
say() { echo "play.sh: $*"; }
say "checking the Debian packages the game needs (tools/setup.sh; the first time it installs them)"
tools/setup.sh
say "configuring the build in build/default (cmake)"
# The configure's own report is long: kept in a file, shown when it fails.
mkdir -p build
if ! cmake --preset default >build/play-configure.log 2>&1; then
  cat build/play-configure.log
  say "configuring failed (its output is above, and in build/play-configure.log)"
  exit 1
fi
say "building the engine, the scripts, the game's data, the tools and the tests (the first time about 20 minutes)"
cmake --build --preset default -j "$(nproc)"
say "starting the game: build/default/vexel-player $*"
exec build/default/vexel-player "$@"
