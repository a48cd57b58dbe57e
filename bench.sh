#!/usr/bin/env bash
# Builds in Release and prints one table: the trainer's own work timed in-process
# (Google Benchmark, the program's pauses recorded instead of slept) and the
# start-up of the real executable beside a minimal Qt Widgets program built by
# the same build (the floor), each figure the median of repeated runs.
# Not part of ./test.sh. MARVIK_BENCH_RUNS sets the number of runs (15).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh libbenchmark-dev time util-linux
jobs=$(nproc)
runs=${MARVIK_BENCH_RUNS:-15}
build=build-release
export QT_QPA_PLATFORM=offscreen

echo "Building in Release ($build)..."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARVIK_BENCH=ON -DMARVIK_WITH_TESTS=OFF \
  >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" -j"$jobs" --target marvik marvik_content marvik-bench marvik-floor \
  marvik-startup-bench marvik-import marvik-import-set-writer >"$log" 2>&1 ||
  { tail -40 "$log"; exit 1; }

results=$build/bench/results
mkdir -p "$results"
echo "Timing the trainer's work ($runs runs of each)..."
"$build/bench/marvik-bench" --benchmark_repetitions="$runs" --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/trainer.json" --benchmark_out_format=json \
  >"$results/trainer.txt" 2>"$results/trainer.log"
echo "Timing the start-up beside the floor ($runs runs of each)..."
echo
"$build/bench/marvik-startup-bench" --program "$build/marvik" --floor "$build/bench/marvik-floor" \
  --content "$build" --runs "$runs" --bench-json "$results/trainer.json" \
  --runs-out "$results/startup-runs.tsv" | tee "$results/table.txt"
echo
echo "Timing the import of a set shaped like today's..."
bench/import_bench.sh "$build" | tee -a "$results/table.txt"
