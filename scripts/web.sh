#!/usr/bin/env bash
# Builds the browser build into build/web/dist and serves it on http://127.0.0.1:8000/ (another
# port with --port N). Open that address in a browser; any static web server can serve dist/.
#
#   bash scripts/web.sh [--port N] [--build-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=8000
serve=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --build-only) serve=0; shift ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
bash "$root/scripts/install-web-deps.sh"
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
# emscripten's JS tools need Debian's node modules; the preset says so for CMake's own runs.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
[ "$serve" -eq 1 ] || exit 0
echo "web.sh: serving build/web/dist on http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build/web/dist"
