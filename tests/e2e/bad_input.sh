#!/usr/bin/env bash
# Command lines and input files out of bounds: each is refused with a clear message on stderr
# and exit status 2, before anything runs, and nothing reaches undefined behaviour (this runs
# the sanitized build, where UndefinedBehaviorSanitizer aborts on the first finding).
# Usage: bad_input.sh PITLANE
set -uo pipefail
pitlane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

printf 'quit\n' > "$work/ok.script"
echo "ads.fill = 0" > "$work/ok.settings"
truncate -s 17M "$work/huge.txt"
mkdir -p "$work/dir"

# refused NAME STDERR_PATTERN ARGS...: pitlane ARGS exits 2 with one line matching the pattern.
refused() {
  local name=$1 pattern=$2
  shift 2
  "$pitlane" --headless "$@" > /dev/null 2> "$work/$name.err"
  local got=$?
  if [ "$got" -ne 2 ] || ! grep -qE -- "$pattern" "$work/$name.err" || grep -q "runtime error" "$work/$name.err"; then
    echo "FAIL $name: status $got (want 2), stderr:" >&2
    cat "$work/$name.err" >&2
    failures=$((failures + 1))
  fi
}
# accepted NAME ARGS...: the extreme allowed values run to the end.
accepted() {
  local name=$1
  shift
  "$pitlane" --headless "$@" > /dev/null 2> "$work/$name.err"
  local got=$?
  if [ "$got" -ne 0 ] || grep -q "runtime error" "$work/$name.err"; then
    echo "FAIL $name: status $got (want 0), stderr:" >&2
    cat "$work/$name.err" >&2
    failures=$((failures + 1))
  fi
}
script() {  # script NAME TEXT: writes $work/NAME.script
  printf '%s\n' "$2" > "$work/$1.script"
}
settings() {  # settings NAME TEXT: writes $work/NAME.settings
  printf '%s\n' "$2" > "$work/$1.settings"
}
d="--data-dir $work/data"

# Files that cannot be read as a script, settings file or level table.
refused log_missing_folder "^pitlane: cannot write the log file $work/no/such/dir/run.log: No such file" \
  $d --log "$work/no/such/dir/run.log" --script "$work/ok.script"
refused log_directory "^pitlane: cannot write the log file $work/dir: it is a directory$" $d --log "$work/dir" \
  --script "$work/ok.script"
refused sound_missing_folder "^pitlane: cannot write the sound file $work/no/such/dir/run.wav: No such file" \
  $d --record-sound "$work/no/such/dir/run.wav" --script "$work/ok.script"
refused sound_directory "^pitlane: cannot write the sound file $work/dir: it is a directory$" $d \
  --record-sound "$work/dir" --script "$work/ok.script"
refused sound_no_value "^pitlane: --record-sound needs a value" $d --record-sound
refused script_directory "^pitlane: cannot read script $work/dir: it is a directory$" $d --script "$work/dir"
refused script_device "^pitlane: cannot read script /dev/zero: not a regular file$" $d --script /dev/zero
refused script_huge "^pitlane: cannot read script $work/huge.txt: larger than 16 MiB$" $d --script "$work/huge.txt"
refused script_missing "^pitlane: cannot read script $work/none.script: No such file" $d --script "$work/none.script"
refused settings_directory "^pitlane: cannot read settings file $work/dir: it is a directory$" $d --settings "$work/dir"
refused settings_device "^pitlane: cannot read settings file /dev/zero: not a regular file$" $d --settings /dev/zero
refused settings_huge "^pitlane: cannot read settings file $work/huge.txt: larger than 16 MiB$" $d \
  --settings "$work/huge.txt"
refused levels_directory "^pitlane: cannot read level table $work/dir: it is a directory$" $d --levels "$work/dir"
refused levels_device "^pitlane: cannot read level table /dev/zero: not a regular file$" $d --levels /dev/zero
refused levels_huge "^pitlane: cannot read level table $work/huge.txt: larger than 16 MiB$" $d --levels "$work/huge.txt"
: > "$work/empty.txt"
refused levels_empty "^pitlane: $work/empty.txt: no levels$" $d --levels "$work/empty.txt"
refused data_dir_empty "^pitlane: --data-dir needs a folder name, got an empty one$" --data-dir "" \
  --script "$work/ok.script"

# Options.
for v in 1e-300 0 -1 2 nan inf 1e300; do
  refused "frame_dt_$v" "^pitlane: --frame-dt needs a number of seconds from 0.0001 to 1, got $v$" $d --frame-dt "$v" \
    --script "$work/ok.script"
done
refused seed_too_big "^pitlane: --seed needs a whole number from 0 to 18446744073709551615, got 18446744073709551616$" \
  $d --seed 18446744073709551616 --script "$work/ok.script"

# Settings.
while IFS='|' read -r key value bounds; do
  settings "setting_$key" "$key = $value"
  refused "setting_${key}_$value" "^pitlane: settings: $key = $value is not a number from $bounds$" $d \
    --settings "$work/setting_$key.settings" --script "$work/ok.script"
done << 'EOF_CASES'
net.timeout|nan|0.1 to 3600
net.timeout|0|0.1 to 3600
net.connect_timeout|1e300|0.1 to 600
net.low_speed_limit|1e300|0 to 1000000000
net.low_speed_limit|-5|0 to 1000000000
net.low_speed_time|inf|1 to 3600
ads.interstitial_seconds|1e300|0 to 3600
ads.rewarded_seconds|-1|0 to 3600
ads.fill|2|0 to 1
physics.fixed_step|0|0.001 to 1
physics.fixed_step|soon|0.001 to 1
EOF_CASES

# Scripts.
while IFS='|' read -r name text pattern; do
  script "$name" "$text"
  refused "script_$name" "^script:1: $pattern" $d --settings "$work/ok.settings" --script "$work/$name.script"
done << 'EOF_CASES'
wait_huge|wait 1e300|wait needs seconds from 0 to 3600, got 1e300$
wait_nan|wait nan|wait needs seconds from 0 to 3600, got nan$
wait_negative|wait -1|wait needs seconds from 0 to 3600, got -1$
hold_huge|hold Up 1e300|hold needs seconds from 0 to 3600, got 1e300$
frames_huge|frames 99999999999999999999|frames needs a count from 0 to 1000000, got 99999999999999999999$
frames_many|frames 1000001|frames needs a count from 0 to 1000000, got 1000001$
time_scale_inf|expect-time-scale inf|expect-time-scale needs a number from 0 to 1000000, got inf$
store_huge|set-store Coins 1e300|set-store needs a whole number from -2147483648 to 2147483647, got 1e300$
store_big|expect-store Coins 2147483648|expect-store needs a whole number from -2147483648 to 2147483647, got 2147483648$
EOF_CASES

# The largest and smallest values allowed run cleanly.
settings edges "ads.fill = 0
net.timeout = 3600
net.connect_timeout = 0.1
net.low_speed_limit = 1e9
net.low_speed_time = 1
ads.interstitial_seconds = 3600
physics.fixed_step = 0.001"
script edges $'set-store Coins 2147483647\nexpect-store Coins 2147483647\nset-store Coins -2147483648\nwait 0\nframes 0\nhold Up 0\nwait 0.01\nexpect-time-scale 1\nquit'
accepted edges_fine_frames $d --frame-dt 0.0001 --settings "$work/edges.settings" --script "$work/edges.script"
accepted edges_long_frames --data-dir "$work/data-long" --frame-dt 1 --settings "$work/edges.settings" \
  --script "$work/edges.script"

exit "$failures"
