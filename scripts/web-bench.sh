#!/usr/bin/env bash
# The browser build's figures (race frame rate and its ratio to the desktop build, page load to
# the splash, wasm memory, transfer size). Pin it to two cores as CI: taskset -c 0,1 bash ...
# Further arguments go to bench/web/race_bench.cjs (--reference DIST: another build, each round).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/web.sh" --build-only >&2
npm_dir=$(bash "$root/scripts/web-npm.sh")
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target pitlane >&2
NODE_PATH="$npm_dir/node_modules" node bench/web/race_bench.cjs --native "$root/build/release/app/pitlane" "$@"
