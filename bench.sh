#!/usr/bin/env bash
# Builds in Release and prints one table: the trainer's own work timed in-process
# (Google Benchmark, the program's pauses recorded instead of slept) and the
# start-up of the real executable beside minimal Qt Widgets programs built by
# the same build (the floors), each figure the median of repeated runs; both
# offscreen and under an X server (Xvfb).
# Not part of ./test.sh. MARVIK_BENCH_RUNS sets the number of runs (15);
# MARVIK_BENCH_DISPLAY an X server to use instead of the Xvfb started here
# (start it with -noreset: without, every client's start waits 30-50 ms for the
# server to reset after the last one left); MARVIK_BENCH_DISPLAY=none measures
# offscreen only.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh libbenchmark-dev time util-linux xvfb bc
jobs=$(nproc)
runs=${MARVIK_BENCH_RUNS:-15}
build=build-release
export QT_QPA_PLATFORM=offscreen

echo "Building in Release ($build)..."
log=$(mktemp)
xvfb=""
cleanup() {
  rm -f "$log"
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
}
trap cleanup EXIT
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARVIK_BENCH=ON -DMARVIK_WITH_TESTS=OFF \
  >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" -j"$jobs" --target marvik marvik_content marvik-bench marvik-floor \
  marvik-startup-bench marvik-import marvik-import-set-writer marvik-import-floor >"$log" 2>&1 ||
  { tail -40 "$log"; exit 1; }

display=${MARVIK_BENCH_DISPLAY:-}
if [ -z "$display" ]; then
  # A server of our own on the first free display number, kept up for every run.
  displayFile=$(mktemp)
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$displayFile" \
    >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$displayFile" ] && break
    sleep 0.05
  done
  display=":$(head -1 "$displayFile")"
  rm -f "$displayFile"
  [ "$display" = ":" ] && { echo "Xvfb did not start" >&2; exit 1; }
fi
[ "$display" = "none" ] && display=""

results=$build/bench/results
mkdir -p "$results"
echo "Timing the trainer's work ($runs runs of each)..."
"$build/bench/marvik-bench" --benchmark_repetitions="$runs" --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/trainer.json" --benchmark_out_format=json \
  >"$results/trainer.txt" 2>"$results/trainer.log"
xcbArgs=()
if [ -n "$display" ]; then
  echo "Timing the painted steps under X ($display)..."
  MARVIK_BENCH_PLATFORM=xcb DISPLAY=$display "$build/bench/marvik-bench" \
    --benchmark_filter='(TrainingStep|FloorPaint)/.*painted:1' \
    --benchmark_repetitions="$runs" --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/trainer-xcb.json" --benchmark_out_format=json \
    >"$results/trainer-xcb.txt" 2>"$results/trainer-xcb.log"
  xcbArgs=(--display "$display" --bench-json-xcb "$results/trainer-xcb.json")
fi
echo "Timing the start-up beside the floors ($runs runs of each)..."
echo
"$build/bench/marvik-startup-bench" --program "$build/marvik" --floor "$build/bench/marvik-floor" \
  --content "$build" --runs "$runs" --bench-json "$results/trainer.json" "${xcbArgs[@]}" \
  --runs-out "$results/startup-runs.tsv" | tee "$results/table.txt"
echo
echo "Timing the import of sets shaped like today's..."
bench/import_bench.sh "$build" | tee -a "$results/table.txt"
