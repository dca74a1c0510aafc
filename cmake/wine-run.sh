#!/bin/sh
# Runs a Windows program of the build under Wine, in the Wine prefix of the build folder:
#   wine-run.sh PREFIX PROGRAM.exe ARGS...   runs it
#   wine-run.sh PREFIX --make                makes the prefix afresh (the tests' first step)
#   wine-run.sh PREFIX --stop                ends that prefix's wineserver (the last step)
# The prefix is the run's own, so nothing of the user's Wine set-up takes part.
set -eu
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
case ${1-} in
--make)
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  exec test -d "$WINEPREFIX/drive_c/windows" ;;
--stop)
  wineserver -k 2>/dev/null || true
  exit 0 ;;
esac
exec wine "$@"
