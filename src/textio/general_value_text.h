#pragma once
// The general rules of free-format value texts, for every spelling: one value text converted
// for its target, a 32-bit integer or a 32-bit real. The common spellings take a short path
// first (common_number_scan.h).

#include <cstdint>
#include <string_view>

namespace korvalen {

enum class ValueTextResult { ok, invalid_character, out_of_range };

// Signs and zeros in any order before the first nonzero digit, then decimal digits only.
ValueTextResult parse_integer_text(std::string_view text, std::int32_t& value);

// An optionally signed decimal mantissa of at least one digit with at most one point, then
// optionally an exponent (E, D or Q in either case with an optionally signed integer, or a
// sign and an integer directly after the mantissa); or INF or NAN in any letter case.
// Converted straight to the nearest float, ties to even; a value beyond the float range is
// out of range, and one too small rounds to the nearest float without error.
ValueTextResult parse_real_text(std::string_view text, float& value);

}  // namespace korvalen
