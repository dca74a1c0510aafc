#!/bin/sh
# A silent install and uninstall as a user without administrator rights runs them, once in
# the default folder (the user's own programs folder) and once in a folder /D= names: /S
# installs every file of the program folder, the Start-menu entry and the Apps & features
# entry; /S uninstalls exactly those and leaves a results file the user saved in the
# program's folder, and the program's settings.
#   installer-test.sh SETUP.exe INSTALL_LIST.nsh
set -eu
setup=$1
list=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

drive_c="$WINEPREFIX/drive_c"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\LorvaneTallyDesk'
settings='HKCU\Software\Quorvanta\Lorvane Tally Desk for Marked Path Lists'
wine reg add "$settings" /v LastFolderDot /t REG_SZ /d 'C:\' /f >/dev/null 2>&1
# Every file the installer's list names, as a path below the program folder.
files=$(awk '/^SetOutPath/ { d = $0; sub(/^SetOutPath "\$INSTDIR\\?/, "", d); sub(/"$/, "", d); gsub(/\\/, "/", d) }
             /^File/ { n = $0; sub(/^File "\/oname=/, "", n); sub(/".*/, "", n); print (d == "" ? n : d "/" n) }' "$list")
[ -n "$files" ] || fail "no files in $list"
shortcuts() { find "$drive_c/users" -path '*Start Menu/Programs/Lorvane Tally Desk.lnk'; }

# installAndRemove FOLDER [SETUP ARGUMENTS]: FOLDER is where the files must land.
installAndRemove() {
  folder=$1
  shift
  rm -rf "$folder"
  wine "$setup" /S "$@"
  wineserver -w
  missing=$(printf '%s\n' "$files" | while IFS= read -r file; do [ -f "$folder/$file" ] || echo "$file"; done)
  [ -z "$missing" ] || fail "not installed in $folder: $missing"
  [ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe in $folder"
  wine reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' || fail "no Apps & features entry"
  wine reg query "$key" /v DisplayVersion 2>/dev/null | grep -q '[0-9]' || fail "the entry names no version"
  [ -n "$(shortcuts)" ] || fail "no Start-menu entry"

  # The user saves a results file beside the program, then uninstalls.
  printf 'C:\\one\r\n' >"$folder/my results.txt"
  wine "$folder/uninstall.exe" /S
  wineserver -w
  # The uninstaller runs from a copy of itself: wait for that copy to finish.
  for _ in $(seq 100); do
    [ -f "$folder/uninstall.exe" ] || break
    sleep 0.2
  done
  wineserver -w
  left=$(cd "$folder" && find . -mindepth 1 | sort)
  [ "$left" = "./my results.txt" ] || fail "after uninstalling, $folder holds: $left"
  [ -z "$(shortcuts)" ] || fail "the Start-menu entry stayed"
  wine reg query "$key" >/dev/null 2>&1 && fail "the Apps & features entry stayed"
  wine reg query "$settings" /v LastFolderDot >/dev/null 2>&1 || fail "the settings went"
  rm -rf "$folder"
}

installAndRemove "$drive_c/users/$(id -un)/AppData/Local/Programs/Lorvane Tally Desk"
# /D= takes no quotes, so its folder has no blank here.
installAndRemove "$drive_c/TallyDeskTest" '/D=C:\TallyDeskTest'
echo "installed and uninstalled in both folders; left: the user's results file and settings"
