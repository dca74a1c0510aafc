#!/bin/sh
# The check benchmark of the Windows build, under Wine: tally-check.exe against a one-thread
# GetFileAttributesW loop over the same list of paths, in one run (WineCheckBench).
#
#   bench/check-under-wine.sh [PATHS] [SCRATCH]
#
# PATHS (default 1000000): half of them files that exist, half the same names one folder
# over that does not, spread over 1,000 folders. SCRATCH (default /tmp/tally-wine-bench)
# holds the tree, made once and reused by later runs. Needs `cmake --preset windows &&
# cmake --build --preset windows` first; runs in the build's own Wine prefix.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
paths=${1:-1000000}
scratch=${2:-/tmp/tally-wine-bench}
build=$here/build-windows
prefix=$build/wine-prefix
run="sh $here/cmake/wine-run.sh $prefix"
for program in WineCheckBench.exe tally-check.exe; do
  [ -f "$build/$program" ] || { echo "check-under-wine: $build/$program is not built" >&2; exit 2; }
done
[ -d "$prefix/drive_c/windows" ] || $run --make
mkdir -p "$scratch/out"
# Wine shows the Linux root as drive Z:.
python3 - "$scratch" "$paths" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
made = os.path.join(root, f".made-{count}")
win = "Z:" + root.replace("/", "\\")
with open(os.path.join(root, f"list-{count}.txt"), "w", newline="") as out:
    for i in range(count):
        name = f"file-{i // 1000}-of-the-benchmark.dat"
        if i % 2 == 0:
            folder = os.path.join(root, "data", f"d{i % 1000}")
            if not os.path.exists(made):
                os.makedirs(folder, exist_ok=True)
                open(os.path.join(folder, name), "w").close()
            out.write(f"{win}\\data\\d{i % 1000}\\{name}\r\n")
        else:
            out.write(f"{win}\\gone\\d{i % 1000}\\{name}\r\n")
open(made, "w").close()
PY
winroot="Z:$(printf '%s' "$scratch" | tr / '\\')"
tally="Z:$(printf '%s' "$build/tally-check.exe" | tr / '\\')"
status=0
$run "$build/WineCheckBench.exe" "$winroot\\list-$paths.txt" "$winroot\\out" "$tally" || status=$?
$run --stop
exit $status
