#include "textio/written_groups/vector_group.h"

#if defined(KORVALEN_AVX2_COLUMNS)

namespace korvalen::written_groups_detail {

constexpr RepeatedByte kBlanks(' ');
constexpr RepeatedByte kPoints('.');
constexpr RepeatedByte kLowFourBits(0x0F);

}  // namespace korvalen::written_groups_detail

#endif
