#!/bin/sh
# Every process-wide record of the program (each global variable the core and
# the window side define) is reset by the tests' one reset, or named below with
# the reason it is not: a record added without its reset fails this check.
# Usage: scripts/check_process_reset.sh <reset sources...> -- <static libraries...>
sources=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sources="$sources $1"; shift; done
[ "$1" = "--" ] || { echo "usage: $0 <reset sources...> -- <libraries...>" >&2; exit 2; }
shift
[ $# -gt 0 ] || { echo "check_process_reset: no library given" >&2; exit 2; }
# Constants, the counter that only counts on, the shell's handles (made and
# destroyed with the windows a test makes) and the folders each test's content
# folder points.
kept="SettingsKey SplashText LoadingText QuestionLoads AppInstance MainWindow MenuBar WindowDC
ActivationInfo ProgramDir ContentDir ProgressDir"
# The sanitizer build adds an __odr_asan marker beside each global: not a record.
records=$(nm --defined-only "$@" 2>/dev/null |
  awk '($2 == "B" || $2 == "D") && $3 !~ /^__odr_asan/ { print $3 }' | sort -u)
[ -n "$records" ] || { echo "check_process_reset: no records found in $*" >&2; exit 2; }
missing=
for record in $records; do
  case " $(echo $kept) " in *" $record "*) continue ;; esac
  cat $sources | grep -qw -- "$record" || missing="$missing $record"
done
if [ -n "$missing" ]; then
  echo "Process-wide records the tests' reset does not reset:$missing"
  exit 1
fi
echo "The tests' reset resets every process-wide record."
