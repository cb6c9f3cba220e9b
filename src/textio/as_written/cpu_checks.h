#pragma once
// Every probe of the processor the reads as written make: whether the machine runs the code
// of a read set built for newer instructions than those of every machine of its kind. The
// probes exist only in builds that have that code (vector_instructions.h says which).

#include "textio/vector_instructions.h"

namespace korvalen::as_written {

#if defined(KORVALEN_AVX2_COLUMNS)

// The avx2 set: 32-column vectors, the bit-manipulation instructions and a bit count. The
// processor's features are read first, so that a check made before main (by a benchmark's
// registration, say) sees them too.
inline bool machine_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

// The avx512 set: the avx2 set's instructions, and 64-column vectors with the byte permutes
// and compresses of VBMI and VBMI2.
inline bool machine_has_avx512_vbmi2() {
    return machine_has_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
}

#endif

}  // namespace korvalen::as_written
