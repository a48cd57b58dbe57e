#!/usr/bin/env bash
# The import of a set shaped like today's open set (800 questions, 548 WebP
# pictures of 600 x 225 under .jpg names, written by marvik-import-set-writer)
# on one core: the median time and the largest peak memory of repeated runs,
# each into a fresh folder. Run by ./bench.sh after its table; not part of
# ./test.sh.
# Usage: bench/import_bench.sh BUILD_FOLDER [RUNS, default 5]
set -euo pipefail
build=$1 runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/marvik-import-set-writer" "$work/set" >/dev/null
times=() peak=0
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/out"
  /usr/bin/time -f "%e %M" -o "$work/time" taskset -c 0 "$build/marvik-import" "$work/set" \
    "$work/out" >"$work/log"
  read -r seconds kib < <(tail -1 "$work/time")
  times+=("$seconds")
  ((kib > peak)) && peak=$kib
done
grep -q "548 converted" "$work/log" || { cat "$work/log"; exit 1; }
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
printf "%-58s %6s s %5d MiB peak   goal < 2 s, < 50 MiB (%d runs, one core)\n" \
  "import: 800 questions, 548 WebP pictures of 600 x 225" "$median" $((peak / 1024)) "$runs"
