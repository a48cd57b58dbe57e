#!/usr/bin/env bash
# The trainer closed (SIGTERM, as a desktop session ends it) at a random moment
# of an import into the folder it runs on. The trainer has a save pending: its
# folder's result.dat is in an old version that its shutdown rewrites (a flag
# byte 0x02 is stored as 0x01). After every run: the trainer ended with 0 and
# said nothing; the import either replaced the folder (it started after the
# trainer had saved and let go) or was refused with "marvik is open on OUT"
# and left it as it was; the folder holds one whole set, old or new, with the
# trainer's save in it (moved to the new set's places by the import); nothing is left beside it (no temporary save, no
# staging folder). The SIGTERM comes from 300 ms before the import starts to
# 300 ms after an import alone would have ended, or, every other run, just as
# the import has written its last file.
#   tests/faults/import_close_loop.sh BUILD_DIR [RUNS] [PICTURES]
# RUNS 200 unless given; PICTURES (the sets' WebP pictures, which make the
# import take its time) 548 unless given, as in today's sets.
set -uo pipefail

build=$(cd "${1:?usage: import_close_loop.sh BUILD_DIR [RUNS] [PICTURES]}" && pwd)
runs=${2:-200}
pictures=${3:-548}
writer=$build/tests/fault_import_set_writer
for tool in "$build/marvik" "$build/marvik-import" "$writer"; do
  [[ -x $tool ]] || { echo "no $tool" >&2; exit 2; }
done
command -v flock >/dev/null || { echo "no flock (util-linux)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/import-close-loop.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/config" "$work/runtime" "$work/tmp" "$work/data"
chmod 700 "$work/runtime"
# An installed copy: its folder holds no Texts, so it reads $XDG_DATA_HOME/marvik.
cp "$build/marvik" "$work/bin/marvik"
out=$work/data/marvik

# Two sets that differ in every file: the one OUT holds, the one imported.
"$writer" "$work/set-old" "$pictures" >/dev/null || exit 2
"$writer" "$work/set-new" $((pictures > 10 ? pictures - 10 : pictures + 10)) >/dev/null || exit 2

# Every entry but the progress files, with its bytes.
manifest() {
  (cd "$1" && find . -mindepth 1 ! -name result.dat -printf '%y %p\n' | LC_ALL=C sort &&
    find . -type f ! -name result.dat -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}
start=$(date +%s%N)
"$build/marvik-import" "$work/set-new" "$work/expected-new" >/dev/null || exit 2
# The moments of the SIGTERM span the import and a little more.
span_ms=$((($(date +%s%N) - start) / 1000000 + 300))
manifest "$work/expected-new" >"$work/manifest-new"
"$build/marvik-import" "$work/set-old" "$work/initial" >/dev/null || exit 2
manifest "$work/initial" >"$work/manifest-old"
cmp -s "$work/manifest-old" "$work/manifest-new" && { echo "the two sets are alike" >&2; exit 2; }

flag_file() {  # $1: the byte for a done flag
  local i bytes=""
  for ((i = 0; i < 800; ++i)); do
    if ((i % 3 == 0)); then bytes+="\\x$1"; else bytes+="\\x00"; fi
  done
  printf '%b' "$bytes"
}
flag_file 02 >"$work/old-result.dat"
flag_file 01 >"$work/new-result.dat"
# An import after the trainer's save moves that progress to the new set's
# places (a question that changed starts open): what it makes of it.
cp -a "$work/initial" "$work/moved"
cp "$work/new-result.dat" "$work/moved/result.dat"
"$build/marvik-import" "$work/set-new" "$work/moved" >/dev/null || exit 2
cp "$work/moved/result.dat" "$work/moved-result.dat"

run_env=(env -i "PATH=$PATH" "HOME=$work" "XDG_CONFIG_HOME=$work/config"
         "XDG_DATA_HOME=$work/data" "XDG_DATA_DIRS=$work/none" "XDG_RUNTIME_DIR=$work/runtime"
         "TMPDIR=$work/tmp" "QT_QPA_PLATFORM=offscreen" "LC_ALL=C")
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [[ -n ${!v:-} ]] && run_env+=("$v=${!v}")
done

# Whether a trainer holds OUT: an exclusive lock cannot be had, a shared one can.
trainer_holds() {
  ! flock -n -x "$out" true 2>/dev/null && flock -n -s "$out" true 2>/dev/null
}

ms_sleep() { sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }

declare -A outcome=()
failures=0
for ((run = 1; run <= runs; ++run)); do
  rm -rf "$out" "$work/data/".marvik.import-* "$work/runtime/"*
  cp -a "$work/initial" "$out"
  cp "$work/old-result.dat" "$out/result.dat"

  "${run_env[@]}" "$work/bin/marvik" 2>"$work/trainer-errors" &
  trainer=$!
  # Up: it holds its folder (or, where it does not, it has had time to load).
  for ((wait = 0; wait < 200; ++wait)); do
    trainer_holds && break
    sleep 0.01
  done
  # SIGTERM from 300 ms before the import starts to 300 ms after it would end.
  term_at=$((RANDOM % (span_ms + 300) - 300))
  if ((term_at < 0 && run % 2 == 1)); then
    kill -TERM $trainer
    ms_sleep $((-term_at))
    term_at=0
  fi
  "${run_env[@]}" "$build/marvik-import" "$work/set-new" "$out" \
    >"$work/import-output" 2>"$work/import-errors" &
  import=$!
  if ((run % 2 == 0)); then
    # Every other run aims at the end of the import, where it carries the
    # progress over, flushes and swaps: SIGTERM 0 to 29 ms after the last file
    # is in its staging folder (or after it ended, when it made none).
    while kill -0 $import 2>/dev/null &&
          ! compgen -G "$work/data/.marvik.import-*/import-map.txt" >/dev/null; do
      sleep 0.002
    done
    delay=$((RANDOM % 30))
    term_at="end+$delay"
    ms_sleep $delay
    kill -TERM $trainer 2>/dev/null
  elif ((term_at > 0)); then
    ms_sleep $term_at
    kill -TERM $trainer 2>/dev/null
  fi
  wait $trainer
  trainer_status=$?
  wait $import
  import_status=$?

  bad=""
  ((trainer_status == 0)) || bad+=" the trainer ended with $trainer_status;"
  [[ -s $work/trainer-errors ]] &&
    bad+=" the trainer said: $(head -c 500 "$work/trainer-errors");"
  manifest "$out" >"$work/manifest-now"
  if cmp -s "$work/manifest-now" "$work/manifest-new"; then
    set=new
  elif cmp -s "$work/manifest-now" "$work/manifest-old"; then
    set=old
  else
    set=mixed
    bad+=" the folder holds no whole set;"
  fi
  case $import_status in
    0) how=imported
       [[ $set == new ]] || bad+=" the import said it replaced the folder;" ;;
    1) how=refused
       [[ $(cat "$work/import-errors") == "marvik-import: marvik is open on $out: close it, then import again" ]] ||
         bad+=" the import ended with 1 saying: $(head -c 500 "$work/import-errors");"
       [[ $set == old ]] || bad+=" a refused import changed the folder;" ;;
    *) how="import-status-$import_status"
       bad+=" the import ended with $import_status;" ;;
  esac
  if cmp -s "$out/result.dat" "$work/$([[ $set == new ]] && echo moved || echo new)-result.dat"; then
    saved=yes
  else
    saved=no
    bad+=" the trainer's save is not in the folder;"
  fi
  left=$( (cd "$work/data" && ls -A | grep -v '^marvik$'; cd "$out" && ls -A | grep '^result\.dat\.') 2>/dev/null)
  [[ -n $left ]] && bad+=" left behind: $left;"

  key="$how set:$set saved:$saved"
  outcome[$key]=$((${outcome[$key]:-0} + 1))
  if [[ -n $bad ]]; then
    failures=$((failures + 1))
    echo "run $run (SIGTERM at $term_at ms of the import):$bad" >&2
  fi
done

echo "$runs runs; outcomes (the import, the set the folder holds, the trainer's save in it):"
for key in "${!outcome[@]}"; do printf '  %5d  %s\n' "${outcome[$key]}" "$key"; done | sort -k2
echo "failures: $failures"
((failures == 0))
