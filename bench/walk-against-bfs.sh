#!/bin/sh
# The local walk side by side with bfs: `tally-check --add-folder=ROOT` against
# `bfs ROOT -type d`, interleaved by hyperfine in one run, so that both meet the same
# cache and the same load. tally-check also tests every folder it found and follows each
# link to learn whether it is a folder; bfs does neither.
#
#   bench/walk-against-bfs.sh [TALLY_CHECK [ROOT [RUNS]]]
set -eu
tally=${1:-build/tally-check}
root=${2:-/usr}
runs=${3:-20}
exec hyperfine -N --warmup 3 --runs "$runs" --output=null \
    "$tally --add-folder=$root" "bfs $root -type d"
