#!/usr/bin/env bash
# Installs the npm packages of the browser tests (tests/web/package.json, locked) into the build
# tree once, and prints where they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/web/npm"
mkdir -p "$dir"
if ! cmp -s "$root/tests/web/package-lock.json" "$dir/package-lock.json" || [ ! -d "$dir/node_modules" ]; then
  cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$dir/"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >&2)
fi
echo "$dir"
