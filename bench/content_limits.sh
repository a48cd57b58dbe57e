#!/usr/bin/env bash
# The content checker on inputs without bounds: time and peak memory on a
# question file linked to /dev/zero, a FIFO as the comments file, and files of
# one 3 GB line (sparse, and written out). Then the importer on hostile sets:
# ticket files of nested arrays or objects just under the file limit, a
# single-file set of one long text, one huge picture named by every question;
# each must stay under 100 MiB. Not part of ./test.sh.
# Usage: bench/content_limits.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure_packages.sh time imagemagick libjpeg-turbo-progs webp
build=${1:-build}
cmake --build "$build" -j"$(nproc)" --target marvik-check-content marvik_content marvik-import \
  >/dev/null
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

# A valid set in the per-ticket layout, then changed by the command given.
importer=$build/marvik-import
make_set() {
  local dir=$1 n m
  mkdir -p "$dir/questions/A_B/tickets" "$dir/images/A_B"
  for ((n = 1; n <= 40; n++)); do
    {
      printf '['
      for ((m = 1; m <= 20; m++)); do
        ((m > 1)) && printf ','
        printf '{"question": "Вопрос %d.%d", "answer_tip": "", "image": "./images/no_image.jpg",' "$n" "$m"
        printf ' "answers": [{"answer_text": "Да", "is_correct": true},'
        printf ' {"answer_text": "Нет", "is_correct": false}]}'
      done
      printf ']'
    } >"$dir/questions/A_B/tickets/Билет $n.json"
  done
}
# bytes of "[piece,piece,...]" just under size
repeated() {
  local piece=$1 size=$2
  printf '['
  (set +o pipefail; yes "$piece," | tr -d '\n' | head -c "$size")
  printf '%s]' "$piece"
}
measure_import() {
  local name=$1 change=$2 dir=$work/set
  rm -rf "$dir" "$work/out"
  make_set "$dir"
  (cd "$dir" && eval "$change")
  /usr/bin/time -f "%e %M" -o "$work/time" timeout 600 "$importer" ${3:-"$dir"} "$work/out" \
    >"$work/out.txt" 2>&1 || true
  read -r seconds kib < <(tail -1 "$work/time")
  printf "%-44s %8s s %8d MiB peak   %s\n" "$name" "$seconds" $((kib / 1024)) \
    "$(grep -m1 -E 'marvik-import' "$work/out.txt" | sed "s|$dir/\\?||" | cut -c15-84)"
}

echo
measure_import "import: a plain set" ":"
measure_import "import: 4 MiB ticket of [[[[]]]]" \
  "repeated '[[[[]]]]' 4000000 > 'questions/A_B/tickets/Билет 7.json'"
measure_import "import: 4 MiB ticket of {\"a\":{\"\":0}}" \
  "repeated '{\"a\":{\"\":0}}' 4000000 > 'questions/A_B/tickets/Билет 7.json'"
measure_import "import: 4 MiB ticket of numbers" \
  "repeated '0' 4000000 > 'questions/A_B/tickets/Билет 7.json'"
measure_import "import: 16 MiB questions.json of one text" \
  "rm -r questions && { printf '[{\"section\": \"'; head -c 16000000 /dev/zero | tr '\\\\0' x;
    printf '\"}]'; } > questions.json"
measure_import "import: 16 MiB questions.json of [[[[]]]]" \
  "rm -r questions && repeated '[[[[]]]]' 16000000 > questions.json"
measure_import "import: 16 MiB questions.json of 370000 texts" \
  "rm -r questions && repeated '\"яяяяяяяяяяяяяяяяяяяя\"' 16000000 > questions.json"
measure_import "import: 800 questions name one 5600 x 5600 JPEG" \
  "convert -size 5600x5600 gradient:red-blue images/A_B/huge.jpg &&
   sed -i 's|./images/no_image.jpg|./images/A_B/huge.jpg|g' questions/A_B/tickets/*.json"
# Pictures at the decoded-pixel bound and over it, and a JPEG that only an
# eighth of its size brings near it: each named by every question.
name_picture() {
  echo "sed -i 's|./images/no_image.jpg|./images/A_B/$1|g' questions/A_B/tickets/*.json"
}
measure_import "import: 800 questions name one 2048 x 2048 PNG" \
  "convert -size 2048x2048 plasma:fractal images/A_B/big.png && $(name_picture big.png)"
measure_import "import: 800 questions name one 4096 x 4096 PNG" \
  "convert -size 4096x4096 plasma:fractal images/A_B/big.png && $(name_picture big.png)"
measure_import "import: 800 questions name one 4096 x 4096 WebP" \
  "convert -size 4096x4096 plasma:fractal big.png && cwebp -quiet big.png -o images/A_B/big.jpg &&
   $(name_picture big.jpg)"
measure_import "import: 800 questions name one 4096 x 4096 GIF" \
  "convert -size 4096x4096 plasma:fractal -colors 256 images/A_B/big.gif && $(name_picture big.gif)"
measure_import "import: 800 questions name one 32000 x 32000 JPEG" \
  "{ printf 'P5\\n32000 32000\\n255\\n'; head -c 1024000000 /dev/zero; } |
     cjpeg -grayscale -quality 50 > images/A_B/huge.jpg && $(name_picture huge.jpg)"
# 40 ticket files each just under the 4 MiB bound, with 200 KiB explanations,
# or with 200 KiB questions.
long_texts() {  # $1 the field
  local n
  for ((n = 1; n <= 40; n++)); do
    sed -i "s|\"$1\": \"[^\"]*\"|\"$1\": \"$(head -c 200000 /dev/zero | tr '\\0' x)\"|g" \
      "questions/A_B/tickets/Билет $n.json"
  done
}
measure_import "import: 40 tickets of 200 KiB explanations" "$(declare -f long_texts); long_texts answer_tip"
measure_import "import: 40 tickets of 200 KiB questions" "$(declare -f long_texts); long_texts question"
