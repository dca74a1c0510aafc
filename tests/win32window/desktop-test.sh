#!/bin/sh
# The Windows window as a person meets it, under Wine on the screen wine-desktop-run.sh
# made: it opens at its layout's size for the scale, Start Checking on empty lists and Help
# put up the system's box captioned with the application title, Enter answers it, the
# samples fill the lists and the check sorts them; a screenshot of each scale goes to
# SHOTS/window-DPIdpi.png. Clicks and keys go through X (xdotool), as a person's would.
#   desktop-test.sh PROGRAM.exe SHOTS
set -eu
program=$1
shots=$2
mkdir -p "$shots"
title="Lorvane Tally Desk for Marked Path Lists"
appTitle="Lorvane Tally Desk for Marked Path"

fail() { echo "FAIL: $*" >&2; exit 1; }
# A window name as xdotool's pattern for exactly that name.
exactly() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][().*^$|+?\\{}]/\\&/g')"; }
# The one window whose name is exactly $1, waited for up to 60 s.
windowNamed() {
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$(exactly "$1")" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$(exactly "$1")" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Clicks the middle of a control given in twips, as the layout table places it.
clickTwips() {
  x=$(( ($1 + $3 / 2) * TALLY_DPI / 1440 ))
  y=$(( ($2 + $4 / 2) * TALLY_DPI / 1440 ))
  xdotool mousemove --window "$window" "$x" "$y" click 1
}
size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }

wine "$program" &
pid=$!
window=$(windowNamed "$title") || fail "the window did not open"
sleep 1

expected="$((15960 * TALLY_DPI / 1440))x$((6990 * TALLY_DPI / 1440))"
[ "$(size "$window")" = "$expected" ] || fail "client area $(size "$window"), not $expected"

# Start Checking on empty lists, then Help: each a box with the application title.
clickTwips 8040 120 7800 405
windowNamed "$appTitle" >/dev/null || fail "Start Checking showed no box captioned \"$appTitle\""
xdotool key Return
gone "$appTitle" || fail "Enter did not answer the box"
clickTwips 120 120 7800 405
windowNamed "$appTitle" >/dev/null || fail "Help showed no box captioned \"$appTitle\""
xdotool key Return
gone "$appTitle" || fail "Enter did not answer the Help box"

# Two list files picked at once in the system's open dialog, the check, and the Missing
# list through its save dialog: the names typed as a person types them.
mkdir -p "$WINEPREFIX/drive_c/desk"
rm -f "$WINEPREFIX/drive_c/desk/missing.txt"
printf 'C:\\windows\\win.ini\r\nC:\\desk\\not there.txt\r\n' >"$WINEPREFIX/drive_c/desk/list.txt"
printf 'C:\\desk\\also not there.txt\r\n' >"$WINEPREFIX/drive_c/desk/list 2.txt"
clickTwips 4080 2790 3840 405
windowNamed "Load List(s) - Hold Ctrl to select multiple list files" >/dev/null || fail "no open dialog"
sleep 0.5
xdotool type --delay 20 'C:\desk'
xdotool key Return
sleep 0.5
xdotool type --delay 20 '"list.txt" "list 2.txt"'
xdotool key Return
gone "Load List(s) - Hold Ctrl to select multiple list files" || fail "the open dialog stayed"
clickTwips 8040 120 7800 405
windowNamed "$appTitle" >/dev/null || fail "the check said nothing"
xdotool key Return
gone "$appTitle" || fail "Enter did not answer \"Done.\""
clickTwips 8040 6480 3840 405
windowNamed "Save" >/dev/null || fail "no save dialog"
sleep 0.5
xdotool type --delay 20 'C:\desk\missing.txt'
xdotool key Return
gone "Save" || fail "the save dialog stayed"
for _ in $(seq 50); do
  [ -s "$WINEPREFIX/drive_c/desk/missing.txt" ] && break
  sleep 0.1
done
printf 'C:\\desk\\not there.txt\r\nC:\\desk\\also not there.txt\r\n' >"$WINEPREFIX/drive_c/desk/expected.txt"
cmp -s "$WINEPREFIX/drive_c/desk/missing.txt" "$WINEPREFIX/drive_c/desk/expected.txt" ||
  fail "the Missing list was saved as: $(od -c "$WINEPREFIX/drive_c/desk/missing.txt" 2>&1)"
# A list file that is not there: said in a box with the application title.
clickTwips 4080 2790 3840 405
windowNamed "Load List(s) - Hold Ctrl to select multiple list files" >/dev/null || fail "no open dialog"
sleep 0.5
xdotool type --delay 20 'C:\desk\no such list.txt'
xdotool key Return
windowNamed "$appTitle" >/dev/null || fail "nothing said of a list file that is not there"
xdotool key Return
gone "$appTitle" || fail "Enter did not answer the box"
for button in "120 3300 3840 405" "12000 6480 3840 405" "12000 3300 3840 405"; do
  clickTwips $button  # Clear List under the Files, Missing and Exist lists
done

# The samples: the files with the question to open their folder answered No, then the
# folders; then the check and its "Done.".
clickTwips 4080 3300 3840 405
windowNamed "$appTitle" >/dev/null || fail "Load Sample/Example Files asked nothing"
xdotool key n
gone "$appTitle" || fail "N did not answer the question"
clickTwips 4080 6480 3840 405
clickTwips 8040 120 7800 405
windowNamed "$appTitle" >/dev/null || fail "the check said nothing"
xdotool key Return
gone "$appTitle" || fail "Enter did not answer \"Done.\""
sleep 0.5
xdotool mousemove 1 1

# The window with its frame, cut out of the screen.
import -window root "$shots/screen.png"
convert "$shots/screen.png" -bordercolor black -border 1 -trim +repage "$shots/window-${TALLY_DPI}dpi.png"
rm -f "$shots/screen.png"

# Closing ends the program.
# As a person closes it: the window manager asks it to close.
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key alt+F4
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$pid" || fail "the program ended with status $?"
echo "window at ${TALLY_DPI} dpi: $expected, boxes answered, screenshot in $shots"
