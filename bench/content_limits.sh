#!/usr/bin/env bash
# The content checker on inputs without bounds: time and peak memory on a
# question file linked to /dev/zero, a FIFO as the comments file, and files of
# one 3 GB line (sparse, and written out). Not part of ./test.sh.
# Usage: bench/content_limits.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure_packages.sh time
build=${1:-build}
cmake --build "$build" -j"$(nproc)" --target marvik-check-content marvik_content >/dev/null
checker=$build/marvik-check-content
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of the demonstration content, changed by the command given.
measure() {
  local name=$1 change=$2 dir=$work/content
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -r "$build/Texts" "$build/Pic" "$dir/"
  (cd "$dir" && eval "$change")
  /usr/bin/time -f "%e %M" -o "$work/time" timeout 600 "$checker" "$dir" >"$work/out" || true
  read -r seconds kib < <(tail -1 "$work/time")
  printf "%-44s %8s s %8d MiB peak   %s\n" "$name" "$seconds" $((kib / 1024)) \
    "$(grep -m1 -E 'error|note' "$work/out" | sed "s|$dir/\\?||" | cut -c1-70)"
}

measure "demonstration content" ":"
measure "Texts/1-1.txt linked to /dev/zero" "ln -sf /dev/zero Texts/1-1.txt"
measure "Texts/comments.txt a FIFO" "rm Texts/comments.txt && mkfifo Texts/comments.txt"
measure "Texts/1-1.txt one 3 GB line (sparse)" "rm Texts/1-1.txt && truncate -s 3G Texts/1-1.txt"
measure "Texts/comments.txt one 3 GB line (sparse)" \
  "rm Texts/comments.txt && truncate -s 3G Texts/comments.txt"
measure "Texts/1-1.txt one 3 GB line of text" \
  "head -c 3G /dev/zero | tr '\\\\0' x > Texts/1-1.txt"
