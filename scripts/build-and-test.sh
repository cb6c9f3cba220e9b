#!/usr/bin/env bash
# Configures the build directory DIR with the given CMake arguments, builds the program and
# its tests there, and runs the whole test suite.
#   usage: scripts/build-and-test.sh DIR [cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
