#pragma once
// The scan of a number of at most 16 columns in a common spelling, as most value texts are,
// with few branches: the columns that are not digits found for all 16 at once, then the
// sign, the point and the exponent picked out of them, and the mantissa's digits gathered
// from the 16 columns that end at it, whatever its length. It takes a text only where
// scan_common_number takes it too, and gives the same number; anything else (longer texts,
// more exponent digits, characters that belong to no number) is left to that scan.

#include <bit>
#include <cstdint>

#include "textio/common_number_scan.h"
#include "textio/common_value_text.h"
#include "textio/text_words.h"
#include "textio/vector_instructions.h"

namespace korvalen {

namespace short_value {

// The most columns a short value text takes.
inline constexpr unsigned kColumns = 16;

// Bit i set for each of the 16 columns from `text` on that does not hold a digit, and bit 16
// set, so that a search for the next such column ends within the mask.
inline std::uint32_t not_digit_columns(const char* text) {
#if defined(KORVALEN_SSE2_COLUMNS)
    // Digits are the bytes that lie in '0'..'9' after a shift by '0' + 128 brings that range
    // to the bottom of the signed bytes.
    const __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i shifted = _mm_sub_epi8(characters, _mm_set1_epi8(static_cast<char>('0' + 128)));
    const __m128i digits = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 10)));
    return (static_cast<std::uint32_t>(_mm_movemask_epi8(digits)) ^ 0xFFFF) | 0x10000;
#else
    using namespace text_words;
    const std::uint64_t low = column_bits(not_digit_marks(digit_values(load_word(text))));
    const std::uint64_t high = column_bits(not_digit_marks(digit_values(load_word(text + 8))));
    return static_cast<std::uint32_t>(low | high << 8 | 0x10000);
#endif
}

// The first column from `from` on (up to 31) whose bit `not_digits` sets, 31 when none
// does.
inline unsigned next_not_digit(std::uint32_t not_digits, unsigned from) {
    return static_cast<unsigned>(std::countr_zero((not_digits >> from << from) | 0x80000000));
}

// The blanks that `text` starts with, up to 16.
inline unsigned leading_blanks(const char* text) {
#if defined(KORVALEN_SSE2_COLUMNS)
    const __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const auto blanks = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(characters, _mm_set1_epi8(' '))));
    return static_cast<unsigned>(std::countr_zero(~blanks));
#else
    const unsigned low = text_words::leading_blanks(text_words::load_word(text));
    const unsigned high = text_words::leading_blanks(text_words::load_word(text + 8));
    return low + (low == 8 ? high : 0);
#endif
}

// The columns below `count` of a word, `count` up to 8, from a table: one load where the
// shifts that make the mask would be several steps.
inline constexpr std::uint64_t kColumnsBelow[] = {0,
                                                  0xFF,
                                                  0xFFFF,
                                                  0xFFFFFF,
                                                  0xFFFFFFFF,
                                                  0xFFFFFFFFFF,
                                                  0xFFFFFFFFFFFF,
                                                  0xFFFFFFFFFFFFFF,
                                                  0xFFFFFFFFFFFFFFFF};
inline std::uint64_t columns_below(unsigned count) { return kColumnsBelow[count]; }

// The number that the mantissa spells whose `length` columns end just before `end`, up to
// 16 of them, all digits but for a point `point` columns before `end` (0 for none): the 16
// columns before `end` loaded as they lie, so that the mantissa's last digit is always in
// the last column, the digits before the point moved one column on over it, the columns
// before the first digit cleared, and the 16 digits so made joined in pairs, fours and
// eights. Sixteen columns before `end` must be readable.
inline std::uint64_t mantissa_digits(const char* end, unsigned length, unsigned point) {
    // Counted from `end - 16`: the columns that move, the point's and those before it (none
    // without a point), and the column of the first digit once they have.
    const unsigned moved_columns = point != 0 ? 17 - point : 0;
    const unsigned first_digit = 16 - length + (point != 0 ? 1 : 0);
#if defined(KORVALEN_SSE2_COLUMNS)
    const __m128i columns = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i digits = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)), _mm_set1_epi8('0'));
    const __m128i moved = _mm_cmplt_epi8(columns, _mm_set1_epi8(static_cast<char>(moved_columns)));
    digits = _mm_or_si128(_mm_and_si128(moved, _mm_slli_si128(digits, 1)), _mm_andnot_si128(moved, digits));
    digits = _mm_and_si128(digits, _mm_cmpgt_epi8(columns, _mm_set1_epi8(static_cast<char>(first_digit - 1))));
    // Pairs, fours and eights of digits, the first of each the higher.
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set1_epi32(1 << 16 | 10);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(1 << 16 | 10000));
    const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    return std::uint64_t{high} * 100'000'000 + low;
#else
    using namespace text_words;
    std::uint64_t first = digit_values(load_word(end - 16));
    std::uint64_t last = digit_values(load_word(end - 8));
    const std::uint64_t moved_first = columns_below(moved_columns < 8 ? moved_columns : 8);
    const std::uint64_t moved_last = columns_below(moved_columns > 8 ? moved_columns - 8 : 0);
    last = (last & ~moved_last) | ((last << 8 | first >> 56) & moved_last);
    first = (first & ~moved_first) | ((first << 8) & moved_first);
    first &= ~columns_below(first_digit < 8 ? first_digit : 8);
    last &= ~columns_below(first_digit > 8 ? first_digit - 8 : 0);
    return std::uint64_t{digits_number(first, 8)} * 100'000'000 + digits_number(last, 8);
#endif
}

inline bool is_sign(char c) { return c == '+' || c == '-'; }

}  // namespace short_value

// Scans a number from `text` on that ends within 16 columns, given the columns that are not
// digits among them (not_digit_columns); returns the number of its columns, or 0 when the
// text is not such a number. The column after it is not looked at: whether a separator
// stands there is the caller's to check. Sixteen columns from `text` on must be readable,
// eight more past the number's end, and sixteen before its end.
inline unsigned scan_short_value(const char* text, std::uint32_t not_digits, ScannedNumber& number) {
    using namespace short_value;
    const unsigned first = is_sign(text[0]) ? 1 : 0;
    const unsigned whole_end = next_not_digit(not_digits, first);
    const bool point = text[whole_end] == '.';
    const unsigned mantissa_end = point ? next_not_digit(not_digits, whole_end + 1) : whole_end;
    const unsigned whole = whole_end - first;
    const unsigned fraction = point ? mantissa_end - whole_end - 1 : 0;
    if (whole + fraction == 0 || mantissa_end > kColumns) return 0;

    number.negative = text[0] == '-';
    number.digits = mantissa_digits(text + mantissa_end, mantissa_end - first, point ? mantissa_end - whole_end : 0);
    number.counted_digits = whole + fraction;
    number.exponent = -static_cast<std::int32_t>(fraction);
    number.has_point_or_exponent = point;

    const char after = text[mantissa_end];
    const bool letter = is_exponent_letter(after);
    if (!letter && !is_sign(after)) return mantissa_end;
    // The exponent: a letter, a sign or both, then one to four digits.
    unsigned digits_first = mantissa_end + 1;
    if (letter && is_sign(text[digits_first])) ++digits_first;
    const unsigned end = next_not_digit(not_digits, digits_first);
    const unsigned exponent_digits = end - digits_first;
    if (exponent_digits == 0 || exponent_digits > number_scan::kMostExponentDigits || end >= kColumns) return 0;
    using namespace text_words;
    const auto exponent =
        static_cast<std::int32_t>(digits_number(digit_values(load_word(text + digits_first)), exponent_digits));
    number.exponent += text[digits_first - 1] == '-' ? -exponent : exponent;
    number.has_point_or_exponent = true;
    return end;
}

}  // namespace korvalen
