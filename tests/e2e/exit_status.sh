#!/usr/bin/env bash
# The script runner's verdicts: 0 when every expectation holds, 1 with "script:LINE: expected
# ..., got ..." on stderr when one fails, 2 on a syntax or usage error.
set -uo pipefail
pitlane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check NAME WANT_STATUS WANT_STDERR_PATTERN SCRIPT_TEXT
  local name=$1 want=$2 pattern=$3 text=$4
  printf '%s\n' "$text" > "$work/$name.script"
  "$pitlane" --headless --data-dir "$work/data-$name" --settings "$work/settings" \
    --script "$work/$name.script" > /dev/null 2> "$work/$name.err"
  local got=$?
  if [ "$got" -ne "$want" ] || { [ -n "$pattern" ] && ! grep -qE -- "$pattern" "$work/$name.err"; }; then
    echo "FAIL $name: status $got (want $want), stderr:" >&2
    cat "$work/$name.err" >&2
    failures=$((failures + 1))
  fi
}

echo "ads.fill = 0" > "$work/settings"
check passes 0 '' $'# comment\nwait 3.1\nexpect-scene MainMenu\nexpect-time-scale 1\nquit'
check wrong_scene 1 '^script:2: expected scene CarShop, got scene Splash$' $'wait 0.5\nexpect-scene CarShop'
check missing_log 1 '^script:1: expected log line "no such line"' 'expect-log no such line'
check log_cursor 1 '^script:4: expected log line "2"' $'wait 3.1\nexpect-log 2\nframes 1\nexpect-log 2'
check no_button 1 '^script:1: expected an active button nothing_here, got none$' 'click nothing_here'
check store_value 1 '^script:2: expected Coins = 5, got Coins = 4$' $'set-store Coins 4\nexpect-store Coins 5'
check unknown_command 2 '^script:2: unknown command' $'wait 1\njump 3'
check bad_number 2 'wait needs seconds' 'wait soon'
check bad_key 2 'unknown key' 'key F13'
check missing_argument 2 '^script:1: ' 'expect-text OnlyAName'
# The driving commands: checked when parsed, and failing with the car's actual value.
check car_field 2 'expect-car: unknown field heading' 'expect-car heading > 3'
check car_op 2 'expect-car: OP is < or >, got =' 'expect-car speed = 3'
check stick_range 2 'stick: X and Y lie from -1 to 1' 'stick 2 0 1'
check unknown_control 2 'control: unknown control horn' 'control horn 1'
check wheel_seconds 2 'wheel needs seconds' 'wheel 90 soon'
check no_car 1 '^script:1: expected an active object tagged Car, got none$' 'expect-car speed < 5'
check no_controls 1 '^script:2: expected an active on-screen control gas, got none$' $'wait 0.1\ncontrol gas 1'
# No script is run at all when one line is malformed: nothing was stepped, nothing written.
check syntax_first 2 '^script:3:' $'set-store Coins 9\nwait 1\nframes many'
if [ -f "$work/data-syntax_first/prefs.sqlite3" ] && command -v sqlite3 > /dev/null; then
  if [ -n "$(sqlite3 "$work/data-syntax_first/prefs.sqlite3" "select value from prefs where key='Coins'")" ]; then
    echo "FAIL syntax_first: the script ran before its syntax error was found" >&2
    failures=$((failures + 1))
  fi
fi
# "--log -" is stderr: the game's own lines come there, beside the runner's verdict.
printf 'wait 3.1\nquit\n' > "$work/log_dash.script"
if ! "$pitlane" --headless --data-dir "$work/data-log_dash" --settings "$work/settings" --log - \
  --script "$work/log_dash.script" 2> "$work/log_dash.err" > /dev/null ||
  ! grep -qx 'Dont destroy : MusicPlayer' "$work/log_dash.err" || [ -e ./- ]; then
  echo "FAIL log_dash: the log did not go to stderr" >&2
  failures=$((failures + 1))
fi
# The bundled demo plays a first start on a fresh save of its own each time: it passes twice in
# a row, and the player's real save (the data directory of XDG_DATA_HOME) is never made.
for round in 1 2; do
  if ! XDG_DATA_HOME="$work/xdg" HOME="$work/home" "$pitlane" --headless > /dev/null 2> "$work/demo.err"; then
    echo "FAIL demo round $round:" >&2
    tail -n 5 "$work/demo.err" >&2
    failures=$((failures + 1))
  fi
done
if [ -e "$work/xdg/pitlane/prefs.sqlite3" ] || [ -e "$work/home/.local/share/pitlane/prefs.sqlite3" ]; then
  echo "FAIL demo: it wrote to the real save" >&2
  failures=$((failures + 1))
fi
# --levels plays another level table: a level added to it can be chosen and played; a broken
# table is refused before anything runs, naming the file and the line.
here=$(cd "$(dirname "$0")" && pwd)
{
  cat "$here/../../content/levels.txt"
  printf '\nlevel 1 11\nmission Mission1\nspawn 4 -2 0\ncheckpoint 0 40\ngoal 0 80\nbriefing An added level.\nend\n'
} > "$work/more-levels.txt"
printf 'set-store PolicyAgreed 1\nset-store UserConsent 1\nset-store levelUnlock 11\nwait 3.1\n' > "$work/levels.script"
printf 'click btn_Play\nframes 2\nclick btnNext1\nframes 2\nclick modeone\nclick btnSelectLevel(11)\n' >> "$work/levels.script"
printf 'wait 3.6\nexpect-scene GamePlay\nexpect-log level 11\nexpect-active Level_1_11\nquit\n' >> "$work/levels.script"
if ! "$pitlane" --headless --data-dir "$work/data-levels" --settings "$work/settings" --levels "$work/more-levels.txt" \
  --script "$work/levels.script" > /dev/null 2> "$work/levels.err"; then
  echo "FAIL levels: the added level was not played:" >&2
  cat "$work/levels.err" >&2
  failures=$((failures + 1))
fi
printf 'level 1 1\nmission Mission1\ngoal 0 wide\nend\n' > "$work/bad-levels.txt"
"$pitlane" --headless --data-dir "$work/data-bad-levels" --levels "$work/bad-levels.txt" > /dev/null 2> "$work/bad-levels.err"
got=$?
if [ "$got" -ne 2 ] || ! grep -qx "pitlane: $work/bad-levels.txt:3: goal needs <x> <z>" "$work/bad-levels.err"; then
  echo "FAIL bad_levels: status $got, stderr:" >&2
  cat "$work/bad-levels.err" >&2
  failures=$((failures + 1))
fi
# A missing object for teleport is logged and the run goes on.
check teleport_missing 0 '' $'teleport Nowhere\nexpect-log script: no active Nowhere'

exit "$failures"
