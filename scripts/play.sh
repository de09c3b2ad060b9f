#!/usr/bin/env bash
# Builds and starts Pitlane. With a display it opens the game; without one it plays the bundled
# demo headless (with a fresh save of its own) and prints the game's log. Extra arguments go to
# the `pitlane` executable and are read from the directory this script was called from.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
# Build in a subshell: the caller's directory stays the one relative paths are read against.
(
  cd "$repo"
  bash scripts/install-deps.sh
  cmake --preset release > /dev/null
  cmake --build --preset release -j "$jobs" --target pitlane
)
exec "$repo/build/release/app/pitlane" "$@"
