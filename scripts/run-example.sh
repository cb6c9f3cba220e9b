#!/usr/bin/env bash
# Builds the program and merges the bundled example in a scratch directory, then shows the
# list file and the head of the merged output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-build-tools.sh cmake g++ make
cmake --preset program >/dev/null
cmake --build --preset program -j "$(nproc)"
scratch=$(mktemp -d)
cp examples/korvalen.inp examples/input_*.dat "$scratch"/
(cd "$scratch" && "$OLDPWD/build-program/korvalen")
echo "== korvalen.lst =="
cat "$scratch/korvalen.lst"
echo "== head of merged.dat =="
head -n 40 "$scratch/merged.dat"
echo "(all files of this run are in $scratch)"
