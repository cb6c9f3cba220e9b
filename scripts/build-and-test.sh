#!/usr/bin/env bash
# Configures the build of the CMake preset PRESET (CMakePresets.json names each build and its
# directory), builds the program and its tests there, and runs the whole test suite.
#   usage: scripts/build-and-test.sh PRESET
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: scripts/build-and-test.sh PRESET}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
