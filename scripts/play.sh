#!/usr/bin/env bash
# Builds and starts Pitlane. With a display it opens the game; without one it plays the bundled
# demo headless and prints the game's log. Extra arguments go to the `pitlane` executable.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target pitlane
exec build/release/app/pitlane "$@"
