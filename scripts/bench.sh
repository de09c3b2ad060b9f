#!/usr/bin/env bash
# Builds the release preset with the benchmarks, runs every benchmark program and prints one
# table: the figures of bench/figures.txt (figure, goal, value, ratio to a reference where the
# row names one), then every other benchmark under its own name.
# When xvfb-run and taskset are here, the race frame rate (scripts/bench-race.sh) follows; with
# xvfb-run, the cold start (bench/startup/cold_start.py, beside its floor) after it.
# Usage: bash scripts/bench.sh [JOBS]   (build jobs; default: the number of cores)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$repo"
bash scripts/install-deps.sh
programs=()
for src in bench/*_bench.cpp; do programs+=("$(basename "$src" .cpp)"); done
# Build output goes to stderr: stdout is the table.
cmake --preset release -DPITLANE_BUILD_BENCH=ON >&2
cmake --build --preset release -j "$jobs" --target "${programs[@]}" pitlane startup_probe startup_floor >&2

# program<TAB>name<TAB>value<TAB>unit, one line per benchmark of every program (read from the
# console report: the CSV one refuses benchmarks with different counters).
failed=0
for p in "${programs[@]}"; do
  echo "running $p ..." >&2
  if ! "build/release/bench/$p" --benchmark_color=false > "$work/$p.out"; then
    echo "$p failed" >&2
    failed=1
  fi
  awk -v program="$p" '$1 ~ /^BM_/ && $3 ~ /^(ns|us|ms|s)$/ { print program "\t" $1 "\t" $2 "\t" $3 }' "$work/$p.out"
done > "$work/results.tsv"

echo "| figure | goal | value | ratio |"
echo "|---|---|---|---|"
awk -F'\t' '
  function fmt(v) { return v >= 100 ? sprintf("%.0f", v) : v >= 10 ? sprintf("%.1f", v) : sprintf("%.3g", v) }
  FNR == NR { value[$1 "\t" $2] = $3; unit[$1 "\t" $2] = $4; order[++n] = $1 "\t" $2; next }
  /^#/ || NF == 0 { next }
  {
    split($0, col, / \| /)
    key = col[2] "\t" col[3]
    shown[key] = 1
    if (!(key in value)) { printf "| %s | %s | not measured | |\n", col[1], col[4]; next }
    v = value[key]; u = unit[key]
    goal = col[4] == "-" ? "" : col[4]
    if (goal != "") {
      split(goal, g, " ")
      goal = goal ((g[3] == u && v < g[2] + 0) ? " (met)" : (g[3] == u ? " (MISSED)" : ""))
    }
    ratio = ""
    ref = col[2] "\t" col[5]
    if (col[5] != "-" && (ref in value) && value[ref] > 0) ratio = fmt(v / value[ref]) "x " col[5]
    printf "| %s | %s | %s %s | %s |\n", col[1], goal, fmt(v), u, ratio
  }
  END {
    for (i = 1; i <= n; ++i) {
      if (order[i] in shown) continue
      split(order[i], k, "\t")
      printf "| %s (%s) | | %s %s | |\n", k[2], k[1], fmt(value[order[i]]), unit[order[i]]
    }
  }
' "$work/results.tsv" bench/figures.txt
if command -v xvfb-run >/dev/null && command -v taskset >/dev/null; then
  echo
  echo "race frame rate:"
  bash scripts/bench-race.sh || failed=1
else
  echo "race frame rate: not measured (needs xvfb-run and taskset)" >&2
fi
if command -v xvfb-run >/dev/null; then
  echo
  echo "cold start (the floor: a window, a GL context and one clear, run in turn with the game):"
  xvfb-run -a -s "-screen 0 1280x720x24" python3 bench/startup/cold_start.py build/release/app/pitlane \
    build/release/bench/libstartup_probe.so build/release/bench/startup_floor || failed=1
else
  echo "cold start: not measured (needs xvfb-run)" >&2
fi
exit "$failed"
