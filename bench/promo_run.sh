#!/usr/bin/env bash
# What a hostile promotion feed costs a windowed run of the main menu: peak memory (from
# /usr/bin/time) and the feed requests the server answered.
#
#   bench/promo_run.sh BUILD_DIR SECONDS [feed server options]
#   bench/promo_run.sh build/release 6 --picture-size 4096          # three 4096 x 4096 pictures
#   bench/promo_run.sh build/release 30 --own-only com.pitlane.game  # a feed of this game only
#
# Needs xvfb-run. The feed server is tests/e2e/feed_server.cpp (target pitlane_feed_server).
set -euo pipefail
build=$1
seconds=$2
shift 2
pitlane="$build/app/pitlane"
server="$build/tests/e2e/pitlane_feed_server"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/menu.script" <<EOF
set-store PolicyAgreed 1
set-store UserConsent 1
wait 3.1
expect-scene MainMenu
wait $seconds
quit
EOF

# The server prints its port once its pictures are made (large ones take a while), then serves
# until its input closes.
mkfifo "$work/in"
"$server" "$@" < "$work/in" > "$work/port" 2> "$work/server.err" &
server_pid=$!
exec 3> "$work/in"
for _ in $(seq 1 1200); do
  [ -s "$work/port" ] && break
  sleep 0.05
done
echo "promo.server = http://127.0.0.1:$(head -n 1 "$work/port")" > "$work/settings"

status=0
xvfb-run -a -s "-screen 0 1280x720x24" /usr/bin/time -v "$pitlane" --data-dir "$work/data" \
  --settings "$work/settings" --script "$work/menu.script" --log "$work/run.log" \
  --screenshot "${SCREENSHOT:-$work/shot.png}" 2> "$work/time.err" || status=$?
exec 3>&-
wait "$server_pid" || true

grep -E "Maximum resident set size|Elapsed \(wall clock\)" "$work/time.err"
cat "$work/server.err"
echo "log lines: $(wc -l < "$work/run.log")"
grep -E "ERROR: picture" "$work/run.log" | sort | uniq -c || true
exit "$status"
