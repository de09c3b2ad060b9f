#!/usr/bin/env bash
# The race's frame rate as the budget measures it: the release build under Xvfb at 1280x720,
# Mesa's software renderer on two pinned cores, a race entered by a script and then drawn
# uncapped for N frames (default 600). Prints frames per second and the mean, median and
# 99th-percentile frame times, and the run's peak memory.
#
#   bash scripts/bench-race.sh [FRAMES] [SCRIPT]   (scripts/bench.sh runs it at its end)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-600}
script=${2:-bench/scripts/race_countryside.txt}
cmake --preset release >&2
cmake --build --preset release -j 6 --target pitlane >&2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24" \
  /usr/bin/time -f "peak memory: %M KB" \
  build/release/app/pitlane --data-dir "$data" --script "$script" --bench-frames "$frames"
