#!/usr/bin/env bash
# What a scripted drive sounds like, recorded with --record-sound: a WAV file of the run's
# length that is not silent, the same on every run, and silent throughout when the player has
# switched sound off. Measured with sox.
set -uo pipefail
if ! command -v sox > /dev/null; then
  echo "FAIL: sox is missing (bash scripts/install-deps.sh installs it)" >&2
  exit 1
fi
pitlane=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

echo "ads.fill = 1" > "$work/settings"
record() {  # record NAME [SCRIPT-PREFIX]: plays the drive, the prefix lines first
  { [ -n "${2:-}" ] && printf '%s\n' "$2"; cat "$script"; } > "$work/$1.script"
  "$pitlane" --headless --data-dir "$work/data-$1" --settings "$work/settings" --seed 7 \
    --script "$work/$1.script" --record-sound "$work/$1.wav" 2> "$work/$1.err" ||
    fail "$1: pitlane exited $?: $(cat "$work/$1.err")"
}
stat_of() {  # stat_of FILE FIELD: one figure of sox's stat
  sox "$1" -n stat 2>&1 | awk -F: -v k="$2" '$1 ~ "^"k {gsub(/ /, "", $2); print $2}'
}

record on
record again
record off "set-store Sound 0"

length=$(stat_of "$work/on.wav" "Length")
rms=$(stat_of "$work/on.wav" "RMS     amplitude")
peak=$(stat_of "$work/on.wav" "Maximum amplitude")
low=$(stat_of "$work/on.wav" "Minimum amplitude")
echo "on: length ${length}s, RMS $rms, max $peak, min $low"
awk -v l="$length" 'BEGIN { exit !(l > 30 && l < 60) }' || fail "length $length s is not the run's"
awk -v r="$rms" 'BEGIN { exit !(r > 0.02) }' || fail "RMS $rms: silent"
# The loudest moment (a crash over the engine and the music) is brought into range by the
# mixer's limiter, so the drive is loud but never beyond full scale.
awk -v p="$peak" 'BEGIN { exit !(p > 0.3) }' || fail "max $peak: too quiet for a crash"
cmp -s "$work/on.wav" "$work/again.wav" || fail "two runs of one script sound different"
off_peak=$(stat_of "$work/off.wav" "Maximum amplitude")
off_length=$(stat_of "$work/off.wav" "Length")
echo "off: length ${off_length}s, max $off_peak"
awk -v p="$off_peak" 'BEGIN { exit !(p == 0) }' || fail "sound switched off, yet max $off_peak"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "sound: all checks passed"
