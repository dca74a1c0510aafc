#!/bin/sh
# Installs the program into a temporary root and runs tally-check from there.
#
#   check-install.sh tree BUILD   cmake --install into a temporary prefix
#   check-install.sh deb BUILD    cpack a Debian package and unpack it (dpkg -x) into a
#                                 temporary root, as dpkg would install it
#
# Exit status 77 means a tool is missing and the check was skipped.
set -eu

mode=$1
build=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tally-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

case $mode in
tree)
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >/dev/null
    ;;
deb)
    for tool in cpack dpkg-deb; do
        command -v $tool >/dev/null || { echo "no $tool: skipped"; exit 77; }
    done
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null) ||
        fail "cpack could not make the package"
    set -- "$work"/out/lorvane-tally-desk_*.deb
    [ -f "$1" ] || fail "no package in $work/out"
    deb=$1
    echo "package: $(basename "$deb")"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for lib in libqt6core6 libqt6gui6 libqt6widgets6 libc6; do
        echo "$depends" | grep -q "$lib" || fail "Depends does not name $lib"
    done
    [ "$(dpkg-deb -f "$deb" Package)" = lorvane-tally-desk ] || fail "wrong package name"
    # Everything belongs to root, as dpkg will install it.
    dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' ||
        fail "files not owned by root"
    prefix=$work/root/usr
    dpkg -x "$deb" "$work/root"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

app=$prefix/lib/lorvane-tally-desk

# Layout: the window with its own files, both commands on the PATH, the desktop entry.
[ -x "$app/lorvane-tally-desk" ] || fail "no window executable in $app"
[ -x "$prefix/bin/tally-check" ] || fail "no tally-check in $prefix/bin"
[ -L "$prefix/bin/lorvane-tally-desk" ] || fail "$prefix/bin/lorvane-tally-desk is not a link"
[ "$(readlink -f "$prefix/bin/lorvane-tally-desk")" = "$(readlink -f "$app/lorvane-tally-desk")" ] ||
    fail "the link does not lead to the window executable"
(cd "$source_dir/resources/program" && find . ! -name .keep) | while read -r entry; do
    [ -e "$app/$entry" ] || fail "program file $entry is not beside the window"
done
desktop=$prefix/share/applications/lorvane-tally-desk.desktop
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx 'Exec=lorvane-tally-desk' "$desktop" || fail "desktop entry does not start the window"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry is not valid"
fi
# Each icon image in the source lands in the hicolor folder of its own size.
(cd "$source_dir/resources" && find . -name '*.png' ! -path './program/*') | while read -r png; do
    size=$(od -An -tu1 -j16 -N8 "$source_dir/resources/$png" |
        awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }')
    cmp -s "$source_dir/resources/$png" "$prefix/share/icons/hicolor/$size/apps/lorvane-tally-desk.png" ||
        cmp -s "$source_dir/resources/$png" "$prefix/share/pixmaps/lorvane-tally-desk.png" ||
        fail "icon $png ($size) not installed"
done
if command -v ldd >/dev/null; then
    ! ldd "$app/lorvane-tally-desk" | grep 'not found' || fail "the window misses libraries"
fi

# Run from the installed copy, the way a user's shell finds it.
PATH=$prefix/bin:/usr/bin:/bin
export PATH
tally-check --version | grep -q '^tally-check (Lorvane Tally Desk for Marked Path Lists) ' ||
    fail "tally-check --version"

cd "$work"
mkdir -p tree/sub
printf 'x' >tree/a.txt
printf 'x' >tree/sub/b.txt
printf 'tree/a.txt\r\ntree/gone.txt\r\n' >files.txt
status=0
printf 'tree/sub\ntree/none' | tally-check --files files.txt --folders - \
    --exist exist.txt --missing missing.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || { cat err.txt >&2; fail "small check: exit status $status, not 1"; }
[ "$(cat err.txt)" = "2 exist, 2 do not exist" ] || fail "small check: stderr was: $(cat err.txt)"
[ "$(od -An -c exist.txt | tr -s ' ')" = "$(printf 'tree/a.txt\r\ntree/sub\r\n' | od -An -c | tr -s ' ')" ] ||
    fail "small check: wrong exist.txt"
[ "$(od -An -c missing.txt | tr -s ' ')" = "$(printf 'tree/gone.txt\r\ntree/none\r\n' | od -An -c | tr -s ' ')" ] ||
    fail "small check: wrong missing.txt"
echo "ok: $mode install under $prefix"
