#!/usr/bin/env bash
# A phone kills a game without warning. The game is killed (SIGKILL) one frame after a level
# completes, while it plays on; the next start must find the level's 500 coins and the unlock.
# Usage: store_kill_after_level.sh PITLANE
set -uo pipefail
pitlane=$1
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
echo "ads.fill = 0" > "$work/settings"

# Level 1 of mode 1 from a fresh install, driven to the goal; then one more frame, a marker in
# the log (a teleport to nowhere logs one line), and play goes on until the kill.
cat > "$work/level.script" <<'SCRIPT'
wait 3.1
click ContinueButton
click btn_Play
frames 2
click btnNext1
frames 2
click modeone
click btnSelectLevel(1)
wait 1.1
wait 2.5
expect-scene GamePlay
click btnCloseBriefing
teleport Checkpoint
frames 3
teleport Checkpoint
frames 3
teleport Checkpoint
frames 3
teleport Checkpoint
frames 3
teleport Goal
frames 1
expect-log Level Complete
frames 1
teleport KillMarker
wait 3600
wait 3600
wait 3600
SCRIPT

"$pitlane" --headless --data-dir "$work/data" --log "$work/level.log" --settings "$work/settings" \
  --script "$work/level.script" 2> "$work/level.err" &
pid=$!
for _ in $(seq 1 600); do
  grep -qxF "script: no active KillMarker" "$work/level.log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.02
done
if ! grep -qxF "script: no active KillMarker" "$work/level.log"; then
  echo "FAIL: the level run never reached its marker" >&2
  cat "$work/level.err" >&2
  tail -n 20 "$work/level.log" >&2
  exit 1
fi
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=

printf 'expect-store Coins 500\nexpect-store levelUnlock 2\nquit\n' > "$work/check.script"
if ! "$pitlane" --headless --data-dir "$work/data" --settings "$work/settings" --script "$work/check.script" \
  2> "$work/check.err"; then
  echo "FAIL: after the kill: $(cat "$work/check.err")" >&2
  exit 1
fi
