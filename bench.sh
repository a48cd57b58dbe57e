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
today=$build/bench/today-content
bench/import_bench.sh "$build" 5 "$today" | tee -a "$results/table.txt"

# The painted step on the photographic set's import, beside its drawing from
# kept copies, offscreen and under X.
todayRows() {  # platform name, console output of the Today benchmarks
  awk -v platform="$1" '
    /_median/ { split($1, p, "_median"); t[p[1]] = $2 " " $3 }
    function us(v) { split(v, a, " "); return a[2] == "ms" ? a[1] * 1000 : a[1] }
    END {
      n = split("1 3", zooms, " ")
      for (i = 1; i <= n; i++) for (c = 0; c <= 1; c++) {
        step = t["TrainingStepToday/zoom:" zooms[i] "/course:" c]
        floor = t["FloorPaintToday/zoom:" zooms[i] "/course:" c]
        if (step == "" || floor == "") continue
        r = us(step) / us(floor)
        printf "| %-72s | %-10s | %-10s | %-6.2f x | <= 1.25 x | %-3s |\n",
          "Painted step, today'"'"'s content, " (zooms[i] == 1 ? "480 x 640" : "240 x 320 at factor 3") \
          ", " (c == 0 ? "548 pictured in turn" : "3 open (kept copies)") ", " platform,
          step, floor, r, r <= 1.25 ? "yes" : "NO"
      }
    }' "$2"
}
echo
echo "Timing the painted step on content shaped like today's..."
MARVIK_BENCH_TODAY=$today "$build/bench/marvik-bench" --benchmark_filter='Today' \
  --benchmark_repetitions="$runs" --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
  >"$results/today.txt" 2>"$results/today.log"
rows=$(todayRows offscreen "$results/today.txt")
if [ -n "$display" ]; then
  MARVIK_BENCH_TODAY=$today MARVIK_BENCH_PLATFORM=xcb DISPLAY=$display "$build/bench/marvik-bench" \
    --benchmark_filter='Today' --benchmark_repetitions="$runs" --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true >"$results/today-xcb.txt" 2>"$results/today-xcb.log"
  rows+=$'\n'$(todayRows xcb "$results/today-xcb.txt")
fi
{
  echo
  printf "| %-72s | %-10s | %-10s | %-8s | %-9s | %-3s |\n" "Measure" "Median" "Drawing" "Ratio" \
    "Goal" "Met"
  echo "$rows"
  echo "Drawing: the boxes laid out and drawn, the picture from a copy kept at the screen's size."
} | tee -a "$results/table.txt"
