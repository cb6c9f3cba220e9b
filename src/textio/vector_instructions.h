#pragma once
// Which vector instructions the text reads are built with. KORVALEN_SSE2_COLUMNS: the
// 16-column vectors every x86-64 machine has, and 32-bit x86 when the compiler targets
// them (-msse2; not by default). KORVALEN_AVX2_COLUMNS: code for the 32-column vectors of
// newer x86-64 machines, used on the machines that have them. A build with
// KORVALEN_PORTABLE_ONLY has neither, only the portable code that other machines run.

#if defined(__SSE2__) && !defined(KORVALEN_PORTABLE_ONLY)
#define KORVALEN_SSE2_COLUMNS 1
#include <emmintrin.h>
#endif

// On x86-64 alone: that code works on 64-bit words (their extracts, deposits and bit
// counts), which 32-bit x86 does not have. Not on Windows, where the compiler keeps the
// stack aligned for 16-column vectors only, so a 32-column vector it had to keep there
// could land on a misaligned address.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32) && \
    !defined(KORVALEN_PORTABLE_ONLY)
#define KORVALEN_AVX2_COLUMNS 1
#endif
