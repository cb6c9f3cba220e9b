#include "header/run_limits.h"

namespace korvalen {

// KORVALEN_VERSION and KORVALEN_LEVEL come from cmake/version.cmake, which holds them once.
const FixedText<16> kProgramVersion = fixed_text<16>(KORVALEN_VERSION);
const FixedText<16> kProgramLevel = fixed_text<16>(KORVALEN_LEVEL);

}  // namespace korvalen
