#pragma once
// The 32-bit float nearest to a decimal number, worked out exactly from its digits with
// integer arithmetic alone: the same on every standard library and in every C locale, with
// no allocation however many digits the number has.

#include <cstdint>
#include <string_view>

namespace korvalen {

// `mantissa` holds decimal digits, at least one of them nonzero, with at most one point
// among them; the number is the mantissa times ten to `exponent`. Sets `magnitude` to the
// float nearest to it, ties to even (zero for a number below half the least subnormal) and
// returns true; returns false when that is beyond the largest float.
bool nearest_float(std::string_view mantissa, std::int64_t exponent, float& magnitude);

}  // namespace korvalen
