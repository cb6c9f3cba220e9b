#!/usr/bin/env bash
# Builds the program and its tests with clang++ and the LLVM standard library libc++ in
# build-libcxx, GoogleTest with them from its Debian source package, and runs the whole test
# suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-build-tools.sh cmake make clang libc++-dev libc++abi-dev googletest
scripts/build-and-test.sh libcxx
