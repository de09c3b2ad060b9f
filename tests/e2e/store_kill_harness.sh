#!/usr/bin/env bash
# Kills a writing game (store_kill_probe) with SIGKILL at random moments, KILLS times (default
# 1000), on one data folder, and checks after every kill that the save is sound, that no frame
# is torn, and that nothing older than the frame in progress was lost. Not part of CTest: it
# takes minutes. Usage: store_kill_harness.sh PROBE [KILLS]
#   e.g. bash tests/e2e/store_kill_harness.sh build/debug/tests/e2e/store_kill_probe 1000
set -uo pipefail
probe=$1
kills=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
lost=0 torn=0 unsound=0 ahead=0 frames=0 in_play=0
for i in $(seq 1 "$kills"); do
  "$probe" "$data" > "$work/reported" 2> "$work/err" &
  pid=$!
  # 1 to 99 ms: through start-up, the first commits, and well into steady play.
  sleep "0.0$(printf '%02d' $((RANDOM % 99 + 1)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if grep -q "torn frame" "$work/err"; then
    torn=$((torn + 1))
    cat "$work/err" >&2
  fi
  reported=$(tail -n 1 "$work/reported")
  [ -z "$reported" ] && continue  # killed before its first frame ended
  in_play=$((in_play + 1))
  check=$(sqlite3 "$data/prefs.sqlite3" "pragma integrity_check" 2>&1)
  if [ "$check" != ok ]; then
    unsound=$((unsound + 1))
    echo "kill $i: integrity_check: $check" >&2
  fi
  stored=$(sqlite3 "$data/prefs.sqlite3" "select value from prefs where key='frame'")
  distinct=$(sqlite3 "$data/prefs.sqlite3" "select count(distinct value) from prefs where key like 'k%' or key = 'frame'")
  [ "$distinct" = 1 ] || { torn=$((torn + 1)); echo "kill $i: keys of different frames" >&2; }
  if [ "$stored" -lt "$reported" ]; then
    lost=$((lost + 1))
    echo "kill $i: reported frame $reported committed, but the save holds $stored" >&2
  elif [ "$stored" -gt $((reported + 1)) ]; then
    ahead=$((ahead + 1))
  fi
  frames=$stored
done
echo "kills: $kills ($in_play of them after a frame had ended), frames committed in all: $frames, lost: $lost, torn: $torn, unsound: $unsound, impossible: $ahead"
[ $((lost + torn + unsound + ahead)) -eq 0 ]
