#!/usr/bin/env bash
# Plays a script in the browser build: serves build/web/dist on 127.0.0.1, runs Debian's chromium
# headless over its DevTools protocol, plays the script inside the page, prints the game's log
# and exits with the script's status (0, 1, 2 as the desktop runner).
#
#   bash scripts/web-play.sh --script FILE [--settings FILE] [--screenshot FILE]
#
# Builds the browser build first when it is missing (bash scripts/web.sh --build-only).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-web-deps.sh"
[ -f "$root/build/web/dist/pitlane.wasm" ] || bash "$root/scripts/web.sh" --build-only >&2
npm_dir=$(bash "$root/scripts/web-npm.sh")
NODE_PATH="$npm_dir/node_modules" exec node "$root/tests/web/play.cjs" "$root/build/web/dist" "$@"
