#!/bin/sh
# Installs the program into a temporary root and runs tally-check from there.
#
#   check-install.sh tree BUILD   cmake --install into a temporary prefix
#   check-install.sh deb BUILD    cpack the two Debian packages (tally-check and
#                                 lorvane-tally-desk), examine each, and unpack both
#                                 (dpkg -x) into a temporary root, as dpkg would install them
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
        fail "cpack could not make the packages"
    set -- "$work"/out/tally-check_*.deb
    [ -f "$1" ] || fail "no tally-check package in $work/out"
    check_deb=$1
    set -- "$work"/out/lorvane-tally-desk_*.deb
    [ -f "$1" ] || fail "no lorvane-tally-desk package in $work/out"
    desk_deb=$1
    [ "$(ls "$work"/out/*.deb | wc -l)" -eq 2 ] || fail "more packages than two: $(ls "$work"/out/*.deb)"
    for deb in "$check_deb" "$desk_deb"; do
        echo "package: $(basename "$deb")"
        echo "Depends: $(dpkg-deb -f "$deb" Depends)"
        echo "$(dpkg-deb -f "$deb" Depends)" | grep -q libc6 || fail "$(basename "$deb"): Depends does not name libc6"
        # Everything belongs to root, as dpkg will install it.
        dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' ||
            fail "$(basename "$deb"): files not owned by root"
    done
    [ "$(dpkg-deb -f "$check_deb" Package)" = tally-check ] || fail "wrong name of the tally-check package"
    [ "$(dpkg-deb -f "$desk_deb" Package)" = lorvane-tally-desk ] || fail "wrong name of the window's package"
    # The command alone on a server: no Qt, no X, and nothing of the window.
    ! dpkg-deb -f "$check_deb" Depends Recommends | grep -Ei 'qt|x11|xcb|libgl|font' ||
        fail "tally-check pulls in the window's libraries"
    ! dpkg-deb -c "$check_deb" | grep -E 'lorvane-tally-desk($|[./])' | grep -v '/doc/' ||
        fail "tally-check holds files of the window"
    ! dpkg-deb -c "$desk_deb" | grep -E 'tally-check($|[./])' | grep -v '/doc/lorvane' ||
        fail "the window's package holds files of tally-check"
    depends=$(dpkg-deb -f "$desk_deb" Depends)
    for lib in libqt6core6 libqt6gui6 libqt6widgets6; do
        echo "$depends" | grep -q "$lib" || fail "the window's Depends does not name $lib"
    done
    recommends=$(dpkg-deb -f "$desk_deb" Recommends)
    for package in tally-check fonts-liberation qt6-wayland; do
        echo "$recommends" | grep -q "$package" || fail "the window's Recommends does not name $package"
    done
    prefix=$work/root/usr
    dpkg -x "$check_deb" "$work/root"
    dpkg -x "$desk_deb" "$work/root"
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
# The manual pages, compressed, and each renders without a warning from man.
for page in tally-check lorvane-tally-desk; do
    man_page=$prefix/share/man/man1/$page.1.gz
    [ -f "$man_page" ] || fail "no manual page $page(1)"
    gzip -t "$man_page" || fail "$page(1) is not a valid gzip file"
    if command -v man >/dev/null; then
        LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man_page" >"$work/$page.txt" 2>"$work/$page.err" ||
            fail "man could not show $page(1)"
        [ ! -s "$work/$page.err" ] || { cat "$work/$page.err" >&2; fail "man warns about $page(1)"; }
        grep -q '^NAME' "$work/$page.txt" || fail "$page(1) renders without a NAME section"
    else
        echo "no man: $page(1) not rendered"
    fi
done
if [ -f "$work/tally-check.txt" ]; then
    # Every option that --help names is documented in the manual page.
    for option in $("$prefix/bin/tally-check" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -q -- "$option" "$work/tally-check.txt" || fail "tally-check(1) does not document $option"
    done
fi

# Shell completion for tally-check, where each shell looks for it.
completion=$prefix/share/bash-completion/completions/tally-check
[ -f "$completion" ] || fail "no bash completion"
[ -f "$prefix/share/zsh/vendor-completions/_tally-check" ] || fail "no zsh completion"
[ -f "$prefix/share/fish/vendor_completions.d/tally-check.fish" ] || fail "no fish completion"
bash_completion=/usr/share/bash-completion/bash_completion
if [ -f "$bash_completion" ] && command -v bash >/dev/null; then
    mkdir -p "$work/complete/folder" && : >"$work/complete/file"
    # Loads, registers itself, completes an option and offers only folders to --add-folder.
    (cd "$work/complete" && bash -c '
        . "$1"; . "$2"
        complete -p tally-check | grep -q "_tally_check" || { echo "not registered"; exit 1; }
        # compopt acts only inside a completion the shell runs itself.
        compopt() { :; }
        complete_line() {
            COMP_LINE=$1 COMP_POINT=${#1}
            read -ra COMP_WORDS <<<"$1"
            case $1 in *" ") COMP_WORDS+=("") ;; esac
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMPREPLY=()
            _tally_check tally-check "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            echo "${COMPREPLY[*]}"
        }
        [ "$(complete_line "tally-check --nu")" = "--null" ] || { echo "--nu: $(complete_line "tally-check --nu")"; exit 1; }
        [ "$(complete_line "tally-check --unch")" = "--unchecked=" ] ||
            { echo "--unch: $(complete_line "tally-check --unch")"; exit 1; }
        [ "$(complete_line "tally-check --add-folder ")" = "folder" ] ||
            { echo "--add-folder: $(complete_line "tally-check --add-folder ")"; exit 1; }
        # Operands are paths, also after "--".
        [ "$(complete_line "tally-check fi")" = "file" ] || { echo "operand: $(complete_line "tally-check fi")"; exit 1; }
        [ "$(complete_line "tally-check -- -")" = "" ] || { echo "after --: $(complete_line "tally-check -- -")"; exit 1; }
    ' sh "$bash_completion" "$completion") || fail "bash completion does not work"
else
    echo "no bash-completion: completion not loaded"
fi
# Each shell's completion offers exactly the long options --help names.
help_options=$("$prefix/bin/tally-check" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$help_options" ] || fail "tally-check --help names no long option"
bash_options=$(grep -v '^ *#' "$completion" | grep -o -- '--[a-z][a-z-]*' | sort -u)
zsh_options=$(grep -v '^ *#' "$prefix/share/zsh/vendor-completions/_tally-check" | grep -o -- '--[a-z][a-z-]*' | sort -u)
fish_options=$(grep -o -- ' -l [a-z][a-z-]*' "$prefix/share/fish/vendor_completions.d/tally-check.fish" |
    sed 's/ -l /--/' | sort -u)
for shell in bash zsh fish; do
    eval "offered=\$${shell}_options"
    [ "$offered" = "$help_options" ] ||
        fail "$shell completion offers $(echo $offered), --help names $(echo $help_options)"
done
if command -v zsh >/dev/null; then
    zsh -n "$prefix/share/zsh/vendor-completions/_tally-check" || fail "zsh completion does not parse"
fi
if command -v fish >/dev/null; then
    fish -n "$prefix/share/fish/vendor_completions.d/tally-check.fish" || fail "fish completion does not parse"
fi

# Each package's copyright file in the machine-readable format; the packages alone carry
# their changelogs, compressed without a name or time stamp, and their lintian overrides.
for package in tally-check lorvane-tally-desk; do
    doc=$prefix/share/doc/$package
    head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$package: copyright file missing or not in the machine-readable format"
    overrides=$prefix/share/lintian/overrides/$package
    if [ "$mode" = tree ]; then
        [ ! -e "$doc/changelog.Debian.gz" ] && [ ! -e "$overrides" ] ||
            fail "a plain install holds the package's own files"
        continue
    fi
    [ -f "$overrides" ] || fail "no lintian overrides in $package"
    [ "$(od -An -tx1 -j3 -N5 "$doc/changelog.Debian.gz" | tr -d ' ')" = 0000000000 ] ||
        fail "$package: changelog.Debian.gz missing, or compressed with a name or time stamp"
done
if [ "$mode" = deb ]; then
    changelog_version=$(gzip -dc "$prefix/share/doc/tally-check/changelog.Debian.gz" |
        sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p')
    for deb in "$check_deb" "$desk_deb"; do
        [ "$(dpkg-deb -f "$deb" Version)" = "$changelog_version" ] ||
            fail "$(basename "$deb"): version $(dpkg-deb -f "$deb" Version), changelog $changelog_version"
    done
    # Both executables carry Debian's hardening: relro, bind now and the stack protector.
    # Fortification shows only where a call can be fortified; lintian's info tag
    # hardening-no-fortify-functions below tells one that was left plain.
    for program in "$prefix/bin/tally-check" "$app/lorvane-tally-desk"; do
        readelf -lW "$program" | grep -q GNU_RELRO || fail "$program: no relro"
        readelf -dW "$program" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "$program: not bound now"
        readelf -sW --dyn-syms "$program" | grep -q __stack_chk_fail || fail "$program: no stack protector"
    done
    if command -v lintian >/dev/null; then
        # Clean at the info level. Lintian's own note about running as root is no finding.
        lintian --display-info --fail-on error,warning,info "$check_deb" "$desk_deb" >"$work/lintian.txt" 2>&1 ||
            { cat "$work/lintian.txt" >&2; fail "lintian has findings"; }
        grep -v '^running with root privileges' "$work/lintian.txt" || true
    else
        echo "no lintian: packages not examined"
    fi
fi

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
