#!/usr/bin/env bash
# Builds the browser build and runs its tests in Debian's chromium (headless, software WebGL 2):
# tests/web/*.test.cjs with node's test runner. Installs missing Debian and npm packages first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/web.sh" --build-only
npm_dir=$(bash "$root/scripts/web-npm.sh")
cd "$root"
NODE_PATH="$npm_dir/node_modules" node --test --test-concurrency=1 tests/web/
