#!/usr/bin/env bash
# Builds Pitlane with AddressSanitizer + UndefinedBehaviorSanitizer (warnings are errors) and runs
# every test: unit, scenario, end-to-end, the layering check and the fuzz corpora; then the style
# checks (clang-format, clang-tidy); then the browser build and its tests in headless
# chromium (scripts/test-web.sh; --no-web leaves them out). Installs missing packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset debug
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"
PITLANE_TIDY_JOBS="$jobs" bash scripts/check-style.sh
if [ "${1:-}" != "--no-web" ]; then
  bash scripts/test-web.sh
fi
