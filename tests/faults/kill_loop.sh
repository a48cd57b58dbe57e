#!/usr/bin/env bash
# The program ended by the desktop session and killed soon after: SIGTERM at a
# random moment of its start-up or after it, then SIGKILL 0 to 89 ms later.
# Each run finds result.dat and the option file in an old version that its
# shutdown rewrites (a flag byte 0x02 is stored as 0x01; nText 0 as 5, and the
# cursor colour is added), so the kill lands before, inside or after the saves.
# After every run: no abort or crash, nothing on standard error but what is
# known to be harmless, result.dat whole (old or new) and the option file whole
# (old or new), and never the options newer than the progress.
#   tests/faults/kill_loop.sh BUILD_DIR [RUNS]      (default 500 runs)
set -uo pipefail

build=$(cd "${1:?usage: kill_loop.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-500}
[[ -x $build/marvik && -d $build/Texts ]] || { echo "no program in $build" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kill-loop.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/config/Marvik" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
# ProgramDir is the folder of /proc/self/exe: a copy of the program, not a link.
cp "$build/marvik" "$work/app/marvik"
ln -s "$build/Texts" "$work/app/Texts"
ln -s "$build/Pic" "$work/app/Pic"
result=$work/app/result.dat
options=$work/config/Marvik/registry.ini

# The old versions. Old progress: every third flag stored as 0x02 (reads as
# done); the new one has 0x01 there. Old options: nText 0, no cursor colour.
old_result=$work/old-result.dat
new_result=$work/new-result.dat
flag_file() {  # $1: the byte for a done flag
  local i out=""
  for ((i = 0; i < 800; ++i)); do
    if ((i % 3 == 0)); then out+="\\x$1"; else out+="\\x00"; fi
  done
  printf '%b' "$out"
}
flag_file 02 >"$old_result"
flag_file 01 >"$new_result"
# Every option of the program's table (its rows begin {u"name", &SettingsRecord::),
# sorted as the option file keeps them.
rows=$(dirname "$0")/../../src/settings/settings.h
names=$(sed -n 's/^ *{u"\([A-Za-z_]*\)", &SettingsRecord::.*/\1/p' "$rows" | LC_ALL=C sort)
[[ -n $names ]] || { echo "no option rows in $rows" >&2; exit 2; }
old_options=$work/old-options.ini
{
  echo "[HKEY_LOCAL_MACHINE]"
  for name in $names; do
    value=0
    [[ $name == nToBilet ]] && value=7
    echo "Software\\Marvik\\$name=$value"
  done
} >"$old_options"

run_env=(env -i "PATH=$PATH" "HOME=$work" "XDG_CONFIG_HOME=$work/config"
         "XDG_RUNTIME_DIR=$work/runtime" "TMPDIR=$work/tmp" "QT_QPA_PLATFORM=offscreen")
[[ -n ${ASAN_OPTIONS:-} ]] && run_env+=("ASAN_OPTIONS=$ASAN_OPTIONS")
[[ -n ${UBSAN_OPTIONS:-} ]] && run_env+=("UBSAN_OPTIONS=$UBSAN_OPTIONS")
[[ -n ${LSAN_OPTIONS:-} ]] && run_env+=("LSAN_OPTIONS=$LSAN_OPTIONS")

reset_files() {
  cp "$old_result" "$result"
  cp "$old_options" "$options"
  rm -f "$work/app/"result.dat.* "$work/config/Marvik/"registry.ini.* "$work/runtime/"* 2>/dev/null
}

# One run without a kill gives the new option file.
reset_files
"${run_env[@]}" "$work/app/marvik" 2>"$work/stderr" &
pid=$!
sleep 1
kill -TERM $pid
wait $pid
status=$?
if ((status != 0)) || ! cmp -s "$result" "$new_result" || [[ -s $work/stderr ]]; then
  echo "a run without a kill did not save as expected (status $status)" >&2
  cat "$work/stderr" >&2
  exit 1
fi
new_options=$work/new-options.ini
cp "$options" "$new_options"
if cmp -s "$new_options" "$old_options"; then
  echo "the options were not rewritten" >&2
  exit 1
fi

version_of() {  # $1 file, $2 old, $3 new
  if cmp -s "$1" "$2"; then echo old
  elif cmp -s "$1" "$3"; then echo new
  else echo broken
  fi
}

declare -A outcome=()
failures=0
for ((run = 1; run <= runs; ++run)); do
  reset_files
  term_ms=$((RANDOM % 400))
  kill_ms=$((RANDOM % 90))
  "${run_env[@]}" "$work/app/marvik" 2>"$work/stderr" &
  pid=$!
  sleep "$(printf '0.%03d' $term_ms)"
  kill -TERM $pid 2>/dev/null
  sleep "$(printf '0.%03d' $kill_ms)"
  kill -KILL $pid 2>/dev/null
  { wait $pid; } 2>/dev/null
  status=$?
  case $status in
    0) how=saved ;;
    137) how=killed ;;
    143) how=ended-before-handlers ;;  # SIGTERM before the platform took it over
    *) how="status-$status" ;;
  esac
  r=$(version_of "$result" "$old_result" "$new_result")
  o=$(version_of "$options" "$old_options" "$new_options")
  key="$how result:$r options:$o"
  outcome[$key]=$((${outcome[$key]:-0} + 1))
  bad=""
  [[ $how == status-* ]] && bad+=" exit status $status;"
  [[ $r == broken ]] && bad+=" result.dat is not whole;"
  [[ $o == broken ]] && bad+=" the option file is not whole;"
  [[ $r == old && $o == new ]] && bad+=" options saved before the progress;"
  [[ $how == saved && ($r != new || $o != new) ]] && bad+=" a finished run left an old file;"
  if [[ -s $work/stderr ]]; then
    bad+=" standard error:"$'\n'"$(head -c 2000 "$work/stderr")"
  fi
  if [[ -n $bad ]]; then
    failures=$((failures + 1))
    echo "run $run (SIGTERM at $term_ms ms, SIGKILL $kill_ms ms later):$bad" >&2
  fi
done

echo "$runs runs; outcomes (how the run ended, which version each file held):"
for key in "${!outcome[@]}"; do printf '  %5d  %s\n' "${outcome[$key]}" "$key"; done | sort -k2
echo "failures: $failures"
((failures == 0))
