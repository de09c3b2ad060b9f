#!/usr/bin/env bash
# Style checks of the tree: clang-format on every C++ file we own, clang-tidy (bugprone,
# performance, modernize, and the engine's naming rules) on the .cpp files of src/, content/ and
# app/. Needs a configured debug build (its compile_commands.json); scripts/test.sh runs this
# after building.
#
#   bash scripts/check-style.sh            check; exit 1 with the fix printed when something fails
#   bash scripts/check-style.sh --fix      reformat the tree in place (clang-format -i), then check
#   PITLANE_TIDY_JOBS=N                    clang-tidy jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [[ "${1:-}" == "--fix" ]]; then fix=1; fi

build=build/debug
jobs=${PITLANE_TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}
format=$(command -v clang-format-14 || command -v clang-format || true)
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
run_tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [[ -z "$format" || -z "$tidy" ]]; then
  echo "check-style: clang-format and clang-tidy are needed (bash scripts/install-deps.sh)" >&2
  exit 2
fi

# Every C++ file of the project that git knows (nothing generated, nothing of the build).
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h' '*.cpp.in' | grep -v '\.cpp\.in$')

status=0

if [[ $fix -eq 1 ]]; then
  "$format" -i "${sources[@]}"
fi
unformatted=()
for f in "${sources[@]}"; do
  "$format" --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [[ ${#unformatted[@]} -gt 0 ]]; then
  echo "check-style: ${#unformatted[@]} file(s) are not clang-format clean:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "check-style: to fix, run:  $format -i ${unformatted[*]}" >&2
  echo "check-style: (or reformat everything: bash scripts/check-style.sh --fix)" >&2
  status=1
fi

if [[ ! -f $build/compile_commands.json ]]; then
  echo "check-style: $build/compile_commands.json is missing; run: cmake --preset debug" >&2
  exit 2
fi
mapfile -t all_tidy_sources < <(git ls-files -- 'src/*.cpp' 'content/*.cpp' 'app/*.cpp')
# A file found clean is remembered under a hash of itself, every header of the project, the
# configurations, the tool's version and the compile commands, so a second run checks only
# what changed (a cold run on two cores takes a few minutes; most of it is parsing).
cache=$build/tidy-cache
mkdir -p "$cache"
global_key=$({ "$tidy" --version; cat $(git ls-files -- '*.h' '.clang-tidy' '*/.clang-tidy') \
  "$build/compile_commands.json"; } | sha256sum | cut -d' ' -f1)
tidy_sources=()
keys=()
for f in "${all_tidy_sources[@]}"; do
  key=$({ echo "$global_key"; cat "$f"; } | sha256sum | cut -d' ' -f1)
  if [[ ! -e $cache/$key ]]; then
    tidy_sources+=("$f")
    keys+=("$key")
  fi
done
tidy_log=$(mktemp)
trap 'rm -f "$tidy_log"' EXIT
# The debug build's flags are g++'s; clang-tidy parses with clang and skips the ones it lacks.
tidy_args=(-p "$build" -quiet -extra-arg=-Wno-unknown-warning-option)
if [[ ${#tidy_sources[@]} -eq 0 ]]; then
  : # every file is known clean
elif [[ -n "$run_tidy" ]]; then
  # run-clang-tidy takes regular expressions of files; anchor each to its full path.
  regex="^$(pwd)/($(printf '%s|' "${tidy_sources[@]}" | sed 's/|$//; s/\./\\./g'))\$"
  "$run_tidy" "${tidy_args[@]}" -clang-tidy-binary "$tidy" -j "$jobs" "$regex" >"$tidy_log" 2>&1 || true
else
  printf '%s\n' "${tidy_sources[@]}" | xargs -P "$jobs" -n 4 "$tidy" "${tidy_args[@]}" >"$tidy_log" 2>&1 || true
fi
sed -i 's/\x1b\[[0-9;]*m//g' "$tidy_log"  # run-clang-tidy colours its output
if grep -qE '^/.*(warning|error): ' "$tidy_log"; then
  grep -E '^/.*(warning|error): ' "$tidy_log" | sed "s|^$(pwd)/||" | sort -u >&2
  count=$(grep -cE '^/.*(warning|error): ' "$tidy_log" || true)
  echo "check-style: clang-tidy found ${count} problem(s) above." >&2
  echo "check-style: to fix, edit each line named (many have a fix: $tidy -p $build --fix FILE);" >&2
  echo "check-style: an indexed loop that must stay indexed keeps // NOLINT(modernize-loop-convert): <why>." >&2
  status=1
elif [[ ${#tidy_sources[@]} -gt 0 ]]; then
  for key in "${keys[@]}"; do : >"$cache/$key"; done  # only a clean run is remembered
fi

if [[ $status -eq 0 ]]; then
  echo "check-style: clang-format and clang-tidy clean (${#sources[@]} files formatted;" \
    "${#tidy_sources[@]} of ${#all_tidy_sources[@]} checked, the rest unchanged since a clean run)"
fi
exit $status
