#!/usr/bin/env bash
# Builds the program and its tests with only the portable code of the text reads, the code
# that machines without x86 vector instructions run (-DKORVALEN_SIMD=OFF: no SSE2, no
# AVX2), in build-portable, and runs the whole test suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-build-tools.sh cmake g++ make libgtest-dev libgmock-dev
scripts/build-and-test.sh portable
