#!/usr/bin/env bash
# Builds the program and its whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan, and runs the suite there: any report fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-build-tools.sh cmake g++ make libgtest-dev libgmock-dev
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
scripts/build-and-test.sh sanitized
