#!/usr/bin/env bash
# Screenshots for the README, taken from the real game: each script in scripts/shots/ is played
# in a window under Xvfb at 1280x720 and its last frame saved as docs/screenshots/<name>.png.
#
#   bash scripts/screenshots.sh [NAME...]     (default: every script there)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j 6 --target pitlane
mkdir -p docs/screenshots
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in scripts/shots/*.txt; do names+=("$(basename "$f" .txt)"); done
fi
for name in "${names[@]}"; do
  data=$(mktemp -d)
  xvfb-run -a -s "-screen 0 1280x720x24" build/release/app/pitlane --data-dir "$data" \
    --script "scripts/shots/$name.txt" --screenshot "docs/screenshots/$name.png"
  rm -rf "$data"
  echo "docs/screenshots/$name.png"
done
