#pragma once
// The fixed limits and the fixed-length fields of a run.

#include "textio/field_values.h"

namespace korvalen {

inline constexpr int kMaxFiles = 20;      // MXFILES, inputs per run
inline constexpr int kMaxStations = 500;  // MXSTA, stations per input

using FileName = FixedText<132>;

// The program's version and level, as the banner and the output's first comment show them;
// the build definition gives them.
extern const FixedText<16> kProgramVersion;
extern const FixedText<16> kProgramLevel;

}  // namespace korvalen
