#!/usr/bin/env bash
# Builds the program and its tests, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-build-tools.sh cmake g++ make libgtest-dev libgmock-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
