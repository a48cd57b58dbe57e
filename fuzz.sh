#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for the given number
# of seconds (default 60), starting from fuzz/corpus/<target>/.
# Usage: ./fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh clang libclang-rt-14-dev
seconds=${1:-60}
shift || true
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVIK_FUZZ=ON
cmake --build build-fuzz -j"$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in build-fuzz/fuzz_*; do
    [ -x "$t" ] && [ -f "$t" ] && targets+=("$(basename "$t" | sed 's/^fuzz_//')")
  done
fi

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
status=0
for t in "${targets[@]}"; do
  corpus="fuzz/corpus/$t"
  work="build-fuzz/corpus/$t"   # what the run finds goes here, the seeds stay as they are
  mkdir -p "$work" build-fuzz/artifacts
  # The toolkit keeps caches (fonts, images) past a single input: leaks are
  # checked at the end of the run only, against the suppressions.
  leaks=1
  case "$t" in picture | paint) leaks=0 ;; esac
  echo "== $t: ${seconds}s"
  if ! "build-fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
       -detect_leaks="$leaks" \
       -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" "$work" "$corpus"; then
    echo "== $t: FAILED (see build-fuzz/artifacts/)"
    status=1
  fi
done
exit $status
