#!/usr/bin/env bash
# Cross-builds the program and its tests for Linux on PROCESSOR (aarch64: 64-bit Arm; s390x:
# IBM Z, big-endian) with Debian's cross compiler, statically linked, GoogleTest with them
# from its Debian source package, in build-PROCESSOR, and runs the whole test suite there
# under qemu-user.
#   usage: scripts/test-emulated.sh aarch64|s390x
set -euo pipefail
cd "$(dirname "$0")/.."
processor=${1:?usage: scripts/test-emulated.sh aarch64|s390x}
[ -f "cmake/linux-$processor.cmake" ] || { echo "no toolchain file cmake/linux-$processor.cmake"; exit 2; }
scripts/install-build-tools.sh cmake make "g++-$processor-linux-gnu" qemu-user googletest
scripts/build-and-test.sh "$processor"
