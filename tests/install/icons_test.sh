#!/bin/sh
# The installed icons: a PNG of each hicolor size, of that size, and the SVG.
#   icons_test.sh PREFIX APP_ID
set -eu
icons=$1/share/icons/hicolor id=$2 status=0
for n in 16 32 48 64 128; do
  what=$(file -b "$icons/${n}x$n/apps/$id.png" 2>&1)
  case $what in
    "PNG image data, $n x $n,"*) ;;
    *) echo "${n}x$n: $what"; status=1 ;;
  esac
done
what=$(file -b "$icons/scalable/apps/$id.svg" 2>&1)
case $what in
  "SVG Scalable Vector Graphics image"*) ;;
  *) echo "scalable: $what"; status=1 ;;
esac
exit $status
