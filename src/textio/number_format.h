#pragma once
// The exact characters of numbers in fixed-column fields (`Iw`, `Fw.d`) and in free-format
// records. Each writes straight into the caller's place.

#include <cstddef>
#include <cstdint>

namespace korvalen {

// The integer in its shortest decimal form: "-" for a negative value, no leading zeros.
// Writes at most 11 characters and returns the count.
std::size_t format_integer(std::int32_t value, char* out);

// An `Fw.d` field: the exact value of the float rounded to `decimals` digits, to nearest
// with ties to even, right-justified; asterisks when it does not fit; a non-finite value as
// "NaN", "Inf" or "-Inf". Needs width <= 18 and decimals <= 8 (every layout keeps to this).
void format_real_field(float value, std::size_t width, std::size_t decimals, char* out);

// The same field, and an `Iw` field (the integer right-justified in `width` columns, or
// `width` asterisks when it needs more), written into columns that already hold blanks:
// only the number's own characters are written.
void fill_integer_field(std::int32_t value, std::size_t width, char* field);
void fill_real_field(float value, std::size_t width, std::size_t decimals, char* field);

// The `Iw` field written whole, blanks included.
void format_integer_field(std::int32_t value, std::size_t width, char* out);

// Fills all eight columns of an `F8.3` field, blanks included, for a value given exactly in
// thousandths (below 10^7) with its sign: what format_real_field writes for the float
// nearest to that value, since below 10^4 a float lies within half a thousandth of the
// decimal it was read from.
void fill_thousandths_f8_3(std::uint32_t thousandths, bool negative, char* field);

}  // namespace korvalen
