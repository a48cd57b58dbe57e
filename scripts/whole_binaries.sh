#!/usr/bin/env bash
# Runs each test binary as one process, once in its own order and once shuffled
# with each of three seeds, all runs side by side. ctest gives every test a
# process of its own; here a test that leaves process-wide state behind (a flag,
# a stored option, the clock) fails the tests after it.
# Usage: scripts/whole_binaries.sh <folder of the test binaries>
set -euo pipefail
folder=$1
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
runs=()
for binary in core_tests ui_tests tool_tests import_tests fault_tests; do
  [ -x "$folder/$binary" ] || continue
  runs+=("$binary 0")
  for seed in 1 2 3; do runs+=("$binary $seed"); done
done

run() {
  local binary=$1 seed=$2 args=()
  [ "$seed" -ne 0 ] && args=(--gtest_shuffle "--gtest_random_seed=$seed")
  if ! "$folder/$binary" "${args[@]}" >"$logs/$binary.$seed.log" 2>&1; then
    # One write per run, so the reports of runs side by side do not mix.
    printf 'FAILED: %s %s\n%s\n' "$binary" "${args[*]:-(in order)}" \
      "$(grep -E '^\[  FAILED  \]|Failure' "$logs/$binary.$seed.log" | head -20)"
    return 1
  fi
}
export -f run
export folder logs
if printf '%s\n' "${runs[@]}" | xargs -P "$(nproc)" -L 1 bash -c 'run $0 $1'; then
  echo "Whole test binaries passed in order and shuffled (seeds 1, 2, 3): ${#runs[@]} runs."
else
  exit 1
fi
