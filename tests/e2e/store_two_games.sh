#!/usr/bin/env bash
# One game per data folder, with real processes: a second pitlane on a folder in use says so
# and exits 2 without touching the save; a killed game never blocks the next start; a game
# ended by SIGTERM, SIGINT or SIGHUP closes its save and dies of the signal.
# Usage: store_two_games.sh PITLANE
set -uo pipefail
pitlane=$1
work=$(mktemp -d)
first_pid=
cleanup() {
  [ -n "$first_pid" ] && kill -KILL "$first_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}
echo "ads.fill = 0" > "$work/settings"
coins() { sqlite3 "$1/prefs.sqlite3" "select value from prefs where key='Coins'"; }

# Starts a game that writes Coins and then plays on for a long time; returns once it runs.
start_long_game() {  # start_long_game DATA LOG COINS
  printf 'set-store Coins %s\nwait 3600\nwait 3600\nwait 3600\n' "$3" > "$work/long.script"
  "$pitlane" --headless --data-dir "$1" --log "$2" --settings "$work/settings" --script "$work/long.script" \
    2> "$work/long.err" &
  first_pid=$!
  for _ in $(seq 1 200); do
    [ "$(coins "$1" 2>/dev/null)" = "$3" ] && return 0
    sleep 0.05
  done
  fail "the first game never saved its coins"
  return 1
}

data="$work/data"
start_long_game "$data" "$work/first.log" 700

# The second game on the same folder.
printf 'set-store Coins 1\nquit\n' > "$work/second.script"
"$pitlane" --headless --data-dir "$data" --log "$work/second.log" --settings "$work/settings" \
  --script "$work/second.script" 2> "$work/second.err"
status=$?
[ "$status" -eq 2 ] || fail "second game: exit $status, want 2"
grep -qxF "pitlane: another Pitlane is using $data" "$work/second.err" || fail "second game stderr: $(cat "$work/second.err")"
grep -qxF "another Pitlane is using $data" "$work/second.log" || fail "second game log: $(cat "$work/second.log")"
[ "$(coins "$data")" = 700 ] || fail "the second game touched the save: Coins = $(coins "$data")"
# Given the running game's own log, the second one adds its line and leaves the rest alone.
lines_before=$(grep -c . "$work/first.log")
"$pitlane" --headless --data-dir "$data" --log "$work/first.log" --settings "$work/settings" \
  --script "$work/second.script" 2> /dev/null
grep -qxF "another Pitlane is using $data" "$work/first.log" || fail "the refusal is not in the shared log"
[ "$(head -n "$lines_before" "$work/first.log" | grep -c .)" -eq "$lines_before" ] || fail "the shared log lost lines"
ls "$data" | grep -q corrupt && fail "a save was moved aside: $(ls "$data")"
kill -0 "$first_pid" 2>/dev/null || fail "the first game did not survive the second one's start"

# SIGKILL: the kernel lets go of the lock, so the next start plays and keeps what was saved.
kill -KILL "$first_pid"
wait "$first_pid" 2>/dev/null
first_pid=
printf 'expect-store Coins 700\nset-store Coins 900\nquit\n' > "$work/after.script"
"$pitlane" --headless --data-dir "$data" --settings "$work/settings" --script "$work/after.script" \
  2> "$work/after.err" || fail "start after a killed game: $(cat "$work/after.err")"

# SIGTERM, SIGINT and SIGHUP end the game at a frame boundary; it dies of the signal with its
# save closed.
coins_now=1200
for sig in TERM INT HUP; do
  coins_now=$((coins_now + 1))
  start_long_game "$data" "$work/$sig.log" "$coins_now"
  kill -"$sig" "$first_pid"
  wait "$first_pid"
  status=$?
  first_pid=
  [ "$status" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit $status, want $((128 + $(kill -l "$sig")))"
  [ -e "$data/prefs.sqlite3-wal" ] && fail "SIG$sig: the save was not closed (a -wal file is left)"
  [ "$(coins "$data")" = "$coins_now" ] || fail "SIG$sig: Coins = $(coins "$data"), want $coins_now"
done

# Two games started at the same moment, many times: never a save moved aside, never a lost
# write of a game that exited 0, and the one that lost the race always says why.
for round in $(seq 1 40); do
  d="$work/race-$round"
  for who in a b; do
    printf 'set-store Coins%s 1\nframes 20\nquit\n' "$who" > "$work/race-$who.script"
  done
  "$pitlane" --headless --data-dir "$d" --settings "$work/settings" --script "$work/race-a.script" \
    2> "$work/race-a.err" &
  a=$!
  "$pitlane" --headless --data-dir "$d" --settings "$work/settings" --script "$work/race-b.script" \
    2> "$work/race-b.err" &
  b=$!
  wait "$a"; sa=$?
  wait "$b"; sb=$?
  for pair in "a $sa" "b $sb"; do
    set -- $pair
    if [ "$2" -eq 0 ]; then
      [ "$(sqlite3 "$d/prefs.sqlite3" "select value from prefs where key='Coins$1'")" = 1 ] ||
        fail "race $round: game $1 exited 0 but its write is gone"
    elif [ "$2" -eq 2 ]; then
      grep -qF "another Pitlane is using" "$work/race-$1.err" || fail "race $round: game $1 exited 2 silently"
    else
      fail "race $round: game $1 exited $2: $(cat "$work/race-$1.err")"
    fi
  done
  ls "$d" | grep -q corrupt && fail "race $round: a save was moved aside"
done

exit "$failures"
