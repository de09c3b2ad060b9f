#!/usr/bin/env bash
# Builds Pitlane with AddressSanitizer + UndefinedBehaviorSanitizer (warnings are errors) and runs
# every test: unit, scenario and end-to-end; then the browser build and its tests in headless
# chromium (scripts/test-web.sh; --no-web leaves them out). Installs missing packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset debug
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"
if [ "${1:-}" != "--no-web" ]; then
  bash scripts/test-web.sh
fi
