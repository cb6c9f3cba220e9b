/*
 * Defines the constants the vector reads load from memory.
 */
#include "textio/written_groups/vector_group.h"

#if defined(KORVALEN_AVX2_COLUMNS)

namespace korvalen::written {

// External linkage comes from the header's extern declarations.
constexpr RepeatedByte kBlanks(' ');
constexpr RepeatedByte kPoints('.');
constexpr RepeatedByte kLowFourBits(0x0F);

}  // namespace korvalen::written

#endif
