#!/bin/sh
# The screen through the real accessibility bus: a private session bus with
# the AT-SPI registry, the program under Xvfb with the toolkit's accessibility
# on, and a client that reads the tree (atspi_client.py). Everything its own:
# the display (the first free of 140..149), the XDG folders, the bus.
#   atspi_test.sh PROGRAM WORK_DIR
set -eu
program=$1 work=$2 here=$(dirname "$0")
rm -rf "$work"
mkdir -p "$work/config/Marvik" "$work/data" "$work/state" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
# Training in order starts at 1-1.
printf '[HKEY_LOCAL_MACHINE]\nSoftware\\Marvik\\nSerialB=1\n' >"$work/config/Marvik/registry.ini"

xvfb="" display=""
for n in 140 141 142 143 144 145 146 147 148 149; do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  i=0
  while [ $i -lt 100 ] && kill -0 "$xvfb" 2>/dev/null && [ ! -S "/tmp/.X11-unix/X$n" ]; do
    sleep 0.05; i=$((i + 1))
  done
  if kill -0 "$xvfb" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; xvfb=""
done
[ -n "$display" ] || { echo "no free X display in 140..149"; exit 1; }
trap 'kill "$xvfb" 2>/dev/null || true' EXIT

export DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
status=0
dbus-run-session -- sh -c '
  "$1" >"$2/program.log" 2>&1 &
  program=$!
  timeout 20 /usr/bin/python3 "$3/atspi_client.py" "$4" "$program"
  status=$?
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  exit $status' sh "$program" "$work" "$here" "$(dirname "$program")" 2>"$work/bus.log" || status=$?
if [ $status -ne 0 ]; then
  echo "--- program"; cat "$work/program.log"; echo "--- bus"; tail -20 "$work/bus.log"
fi
exit $status
