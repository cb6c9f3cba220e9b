#!/usr/bin/env bash
# Cross-builds the program and its tests for Linux on PROCESSOR (aarch64: 64-bit Arm; s390x:
# IBM Z, big-endian; i686: 32-bit x86; armhf: 32-bit Arm) with Debian's cross compiler,
# statically linked, GoogleTest with them from its Debian source package, in
# build-PROCESSOR, and runs the whole test suite there under qemu-user.
#   usage: scripts/test-emulated.sh aarch64|s390x|i686|armhf
set -euo pipefail
cd "$(dirname "$0")/.."
processor=${1:?usage: scripts/test-emulated.sh aarch64|s390x|i686|armhf}
[ -f "cmake/linux-$processor.cmake" ] || { echo "no toolchain file cmake/linux-$processor.cmake"; exit 2; }
case $processor in
  armhf) compiler=g++-arm-linux-gnueabihf ;;
  *) compiler=g++-$processor-linux-gnu ;;
esac
scripts/install-build-tools.sh cmake make "$compiler" qemu-user googletest
scripts/build-and-test.sh "$processor"
