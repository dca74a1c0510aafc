#!/bin/sh
# Runs a Windows program of the build under Wine on a screen of its own, as a person would
# see it: an Xvfb screen with openbox framing the windows, the system at DPI dots per inch,
# in the window tests' own Wine prefix (made on first use, kept in the build folder).
#   wine-desktop-run.sh PREFIX DPI PROGRAM.exe ARGS...   runs the program under Wine
#   wine-desktop-run.sh PREFIX DPI --sh SCRIPT ARGS...   runs a test script with DISPLAY,
#                                                        WINEPREFIX and TALLY_DPI set
# Everything it starts (Xvfb, openbox, the prefix's wineserver) ends with it.
set -eu
WINEPREFIX=$1
TALLY_DPI=$2
shift 2
export WINEPREFIX TALLY_DPI WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8

work=$(mktemp -d)
xvfb=
openbox=
finish() {
  status=$?
  wineserver -k 2>/dev/null || true
  [ -z "$openbox" ] || kill "$openbox" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT INT TERM

# A screen large enough for the window at 150 %, on the first free display Xvfb finds.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  openbox=$!
fi

if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# The system's scale, read by each program as it starts.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$TALLY_DPI" /f >/dev/null 2>&1

if [ "${1-}" = --sh ]; then
  shift
  sh "$@"
else
  wine "$@"
fi
