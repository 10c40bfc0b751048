#!/usr/bin/env bash
# Sets up, builds and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
if [ ! -x build/default/vexel-player ]; then
  echo "play: the player program is not built yet; the engine and its tests are."
  exit 1
fi
exec build/default/vexel-player "$@"
