#!/usr/bin/env bash
# Builds Pitlane with AddressSanitizer + UndefinedBehaviorSanitizer (warnings are errors) and runs
# every test: unit, scenario and end-to-end. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset debug
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"
