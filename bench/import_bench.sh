#!/usr/bin/env bash
# The import of two sets shaped like today's open set (800 questions, 548 WebP
# pictures under .jpg names, written by marvik-import-set-writer): the
# synthetic one (600 x 225, flat colours, short texts) and the photographic
# one (604 x 225 photographs, today's text lengths and topic files). The
# photographs are imported on one core and on every core, beside the lean
# floor (marvik-import-floor: each picture decoded, scaled to both sizes, the
# small one dithered by the toolkit, both deflated by libdeflate at level 1)
# on one core, in turn, each run into a fresh folder: the median wall time,
# the median processor time and the largest peak memory. Run by ./bench.sh
# after its table; not part of ./test.sh.
# MARVIK_BENCH_CALLGRIND=1 adds the instruction counts of the import on one
# core and of the floor (valgrind's callgrind; some minutes).
# Usage: bench/import_bench.sh BUILD_FOLDER [RUNS, default 5] [CONTENT_OUT]
#   CONTENT_OUT: where the photographic set's import is left, for the step's
#   benchmark on content shaped like today's.
set -euo pipefail
build=$1 runs=${2:-5} keep=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/marvik-import-set-writer" "$work/synthetic" >/dev/null
"$build/bench/marvik-import-set-writer" "$work/photos" --photos >/dev/null
cores=$(nproc)
workers=$((cores < 6 ? cores : 6))  # the importer's own bound

# One run: wall seconds, processor seconds and peak KiB appended to the
# arrays named; the program's standard output in $work/log.
measure() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/log"
  read -r wall user sys kib < <(tail -1 "$work/time")
  eval "${name}_wall+=(\"$wall\")"
  eval "${name}_cpu+=(\"$(echo "$user + $sys" | bc)\")"
  eval "(( kib > ${name}_peak )) && ${name}_peak=$kib" || true
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

for kind in synthetic one many floor; do
  eval "${kind}_wall=() ${kind}_cpu=() ${kind}_peak=0"
done
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/out"
  measure synthetic taskset -c 0 "$build/marvik-import" "$work/synthetic" "$work/out"
  grep -q "548 converted" "$work/log" || { cat "$work/log"; exit 1; }
  rm -rf "$work/out"
  measure one taskset -c 0 "$build/marvik-import" "$work/photos" "$work/out"
  grep -q "548 converted" "$work/log" || { cat "$work/log"; exit 1; }
  cp -r "$work/out" "$work/out-one"
  rm -rf "$work/out"
  measure many "$build/marvik-import" "$work/photos" "$work/out"
  # The same files, byte for byte, whatever the number of cores.
  diff -r "$work/out-one" "$work/out" >/dev/null || { echo "import: cores changed the files" >&2; exit 1; }
  rm -rf "$work/out-one" "$work/floor"
  mkdir "$work/floor"
  measure floor taskset -c 0 "$build/bench/marvik-import-floor" "$work/photos/images" "$work/floor"
  grep -q "548 pictures" "$work/log" || { cat "$work/log"; exit 1; }
done
if [ -n "$keep" ]; then
  rm -rf "$keep"
  mkdir -p "$(dirname "$keep")"
  cp -r "$work/out" "$keep"
fi

floorWall=$(median "${floor_wall[@]}")
floorCpu=$(median "${floor_cpu[@]}")
ratio() { echo "scale=2; $1 / $2" | bc | sed 's/^\./0./'; }
row() {  # measure, median, floor, ratio, goal, met, note
  printf "| %-60s | %-8s | %-8s | %-7s | %-12s | %-3s | %s |\n" "$@"
}
yes_no() { [ "$(echo "$1 <= $2" | bc)" = 1 ] && echo yes || echo NO; }
mib() { echo $(($1 / 1024)); }

echo
row "Import" "Median" "Floor" "Ratio" "Goal" "Met" "Notes"
row "------" "------" "-----" "-----" "----" "---" "-----"
row "Import, synthetic set (548 WebP of 600 x 225), one core" "$(median "${synthetic_wall[@]}") s" "" "" "" "" \
  "processor $(median "${synthetic_cpu[@]}") s; peak $(mib "$synthetic_peak") MiB"
oneWall=$(median "${one_wall[@]}")
oneCpu=$(median "${one_cpu[@]}")
r=$(ratio "$oneCpu" "$floorCpu")
row "Import, photographs (548 WebP of 604 x 225), one core, processor" "$oneCpu s" "$floorCpu s" "$r x" "" "" \
  "wall $oneWall s against $floorWall s; by instructions: MARVIK_BENCH_CALLGRIND=1"
manyWall=$(median "${many_wall[@]}")
r=$(ratio "$manyWall" "$floorWall")
row "Import, photographs, $workers workers on $cores cores, wall" "$manyWall s" "$floorWall s" "$r x" "<= 0.50 x" \
  "$(yes_no "$r" 0.50)" "processor $(median "${many_cpu[@]}") s; floor on one core; same files as one core"
peak=$(mib "$((one_peak > many_peak ? one_peak : many_peak))")
row "Import, photographs, peak memory (one core; all cores)" "$peak MiB" "$(mib "$floor_peak") MiB" "" \
  "<= 50 MiB" "$(yes_no "$peak" 50)" "$(mib "$one_peak") MiB; $(mib "$many_peak") MiB"
row "Floor: decode, scale, toolkit dither, libdeflate 1 (one core)" "$floorWall s" "" "" "" "" \
  "processor $floorCpu s; peak $(mib "$floor_peak") MiB"

if [ "${MARVIK_BENCH_CALLGRIND:-0}" = 1 ]; then
  count() {  # the instructions of a run under callgrind
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  }
  rm -rf "$work/out" "$work/floor"
  mkdir "$work/floor"
  tool=$(count "$build/marvik-import" "$work/photos" "$work/out")
  floor=$(count "$build/bench/marvik-import-floor" "$work/photos/images" "$work/floor")
  r=$(ratio "$tool" "$floor")
  row "Import, photographs, instructions (callgrind)" "$(echo "scale=1; $tool / 10^9" | bc) G" \
    "$(echo "scale=1; $floor / 10^9" | bc) G" "$r x" "<= 1.25 x" "$(yes_no "$r" 1.25)" \
    "under callgrind every thread runs in turn: the count is that of one core"
fi
