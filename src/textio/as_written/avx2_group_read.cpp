/*
 * Defines the blank, point and low-four-bits vectors that the AVX2 reads load from memory.
 */
#include "textio/as_written/avx2_group_read.h"

#if defined(KORVALEN_AVX2_COLUMNS)

namespace korvalen::as_written {

constexpr RepeatedByte kBlanks(' ');
constexpr RepeatedByte kPoints('.');
constexpr RepeatedByte kLowFourBits(0x0F);

}  // namespace korvalen::as_written

#endif
