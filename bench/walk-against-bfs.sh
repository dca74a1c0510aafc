#!/bin/sh
# The local walk side by side with bfs: `tally-check --add-folder=ROOT` against
# `bfs ROOT -type d`, interleaved by hyperfine in one run, so that both meet the same
# cache and the same load. tally-check also follows each link to learn whether it is a
# folder, which bfs does not; the check that follows takes the walk's own answers.
#
#   bench/walk-against-bfs.sh [TALLY_CHECK [ROOT [RUNS]]]
set -eu
tally=${1:-build/tally-check}
root=${2:-/usr}
runs=${3:-20}
exec hyperfine -N --warmup 3 --runs "$runs" --output=null \
    "$tally --add-folder=$root" "bfs $root -type d"
