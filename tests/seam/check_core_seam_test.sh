#!/bin/sh
# The seam check on planted source trees: a clean core passes; an include of
# app/, view/ or dialogs/ from any core folder, however written, fails it.
# Usage: check_core_seam_test.sh <check_core_seam.sh>
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail=0

plant() {  # a fresh core tree with one file of the given text
  rm -rf "$tree/src"
  mkdir -p "$tree/src/bank" "$tree/src/study" "$tree/src/settings" "$tree/src/view"
  printf '#include "platform/device_seam.h"\n#include "study/overview.h"\n' >"$tree/src/study/clean.cpp"
  printf '#include "app/shell.h"\n' >"$tree/src/view/allowed.cpp"  # not core
  mkdir -p "$(dirname "$tree/src/$1")"
  [ -n "$2" ] && printf '%s\n' "$2" >"$tree/src/$1"
}

expect() {  # expect <status> <file> <text>
  plant "$2" "$3"
  sh "$check" "$tree" >/dev/null 2>&1
  status=$?
  if [ "$status" -ne "$1" ]; then
    echo "expected $1, got $status: $2: $3"
    fail=1
  fi
}

expect 0 bank/none.cpp ''
expect 0 settings/comment.cpp '// see view/painter.h'
expect 1 bank/a.cpp '#include "app/shell.h"'
expect 1 study/b.h '#include "view/painter.h"'
expect 1 settings/c.cpp '#include "dialogs/comment_dialog.h"'
expect 1 study/d.cpp '#include "../view/answer_cursor.h"'
expect 1 bank/e.cpp '  #  include <app/main_window.h>'
expect 1 study/deeper/f.cpp '#include "view/picture.h"'
exit $fail
