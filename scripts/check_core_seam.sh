#!/bin/sh
# The core (src/bank, src/study, src/settings) reaches the window side only
# through platform/device_seam.h and platform/win.h: any include of a header of
# app/, view/ or dialogs/ from a core file fails this check, with the lines.
# Usage: scripts/check_core_seam.sh [root of the source tree]
root=${1:-$(dirname "$0")/..}
core="$root/src/bank $root/src/study $root/src/settings"
for folder in $core; do
  [ -d "$folder" ] || { echo "check_core_seam: no folder $folder" >&2; exit 2; }
done
# A path component app/, view/ or dialogs/ in a quoted or angled include.
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?(app|view|dialogs)/' $core)
if [ -n "$found" ]; then
  echo "The core includes window-side headers (use platform/device_seam.h):"
  echo "$found"
  exit 1
fi
echo "The core includes no header of app/, view/ or dialogs/."
