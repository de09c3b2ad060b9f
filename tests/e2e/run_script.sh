#!/usr/bin/env bash
# Plays one script headless with a fresh save folder and a local promotion feed server.
# Usage: run_script.sh PITLANE FEED_SERVER SCRIPT. Keeps the run's log in ./e2e-logs/.
# In the script and its settings, @FEED@ stands for the feed server's base URL.
set -euo pipefail
pitlane=$1
feed_server=$2
script=$3
name=$(basename "$script" .script)
work=$(mktemp -d)

# The server prints its port, then serves until its input closes.
mkfifo "$work/feed-in"
"$feed_server" < "$work/feed-in" > "$work/feed-port" &
server_pid=$!
exec 3> "$work/feed-in"
cleanup() {
  exec 3>&- || true
  wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  [ -s "$work/feed-port" ] && break
  sleep 0.05
done
port=$(head -n 1 "$work/feed-port")

feed="http://127.0.0.1:$port"
{
  echo "promo.server = $feed"
  settings="${script%.script}.settings"
  if [ -f "$settings" ]; then cat "$settings"; fi
} | sed "s|@FEED@|$feed|g" > "$work/settings"
sed "s|@FEED@|$feed|g" "$script" > "$work/$name.script"

status=0
"$pitlane" --headless --data-dir "$work/data" --log "$work/$name.log" --settings "$work/settings" \
  --script "$work/$name.script" --seed 7 || status=$?
mkdir -p e2e-logs
cp "$work/$name.log" "e2e-logs/$name.log" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
  echo "--- last log lines of $name ---" >&2
  tail -n 40 "$work/$name.log" >&2 || true
fi
exit "$status"
