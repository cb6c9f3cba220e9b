#!/usr/bin/env bash
# Builds the program and its tests, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-build-tools.sh cmake g++ make libgtest-dev libgmock-dev
scripts/build-and-test.sh release
