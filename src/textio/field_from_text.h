#pragma once
// The columns of the station record's `I4` and `F8.3` fields made from a value's own text,
// where its digits are the field's: an integer of up to four columns, as "631" or "-7", is
// the field right-justified; a decimal of up to four whole columns, as "27.6520004" or
// "283.15", is its text cut after the third fraction digit (or made up with zeros to it),
// rounded there by the digits cut where those lie clear of the halfway point (as the field
// filled from thousandths is, scanned_number_puts.h); a mantissa with an exponent, as
// "2.726090E+02", is the same with its point moved. Each gives the field's columns as a
// word, the first in the lowest byte, or declines, and the value is then converted.

#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/common_value_text.h"
#include "textio/short_value_scan.h"
#include "textio/text_words.h"

namespace korvalen::field_from_text {

using short_value::columns_below;
using short_value::next_not_digit;

// The word's first `count` columns replaced by blanks.
inline std::uint64_t blank_first(std::uint64_t word, unsigned count) {
    const std::uint64_t blanks = columns_below(count);
    return (word & ~blanks) | (text_words::kEachByte * ' ' & blanks);
}

// Stores the first `count` columns of `word` at `to`, `count` 4 or 8: each a store of its
// own size.
inline void store_columns(char* to, std::uint64_t word, unsigned count) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    if (count == 4) {
        std::memcpy(to, &word, 4);
    } else {
        std::memcpy(to, &word, 8);
    }
}

// The `I4` field of the integer from `text` on, whose columns that are not digits
// `not_digits` marks: its length, or 0 when it is not a plain integer of up to four columns
// (a leading zero or a plus sign is left to the conversion, which drops them). Four columns
// before `text` must be readable.
[[gnu::always_inline]] inline unsigned i4_columns(const char* text, std::uint32_t not_digits, std::uint64_t& field) {
    const unsigned first = text[0] == '-' ? 1 : 0;
    const unsigned end = next_not_digit(not_digits, first);
    const unsigned digits = end - first;
    if (digits == 0 || end > 4 || (text[first] == '0' && (digits > 1 || first != 0))) return 0;
    field = blank_first(text_words::load_word(text + end - 4), 4 - end);
    return end;
}

// Half of one thousandth in units of the last of `drop` digits after the thousandths (1 to
// 8), and the margin around it within which the float nearest to a number of `whole` digits
// before the point (1 to 4), the first of them `lead`, may round otherwise: half the spacing
// of floats below 2^bits, bits the most that such a whole part needs, as the conversion
// from thousandths takes it for the number's own whole part (never more).
struct ThousandthsRounding {
    std::uint64_t half[9] = {};
    std::uint64_t margin[5][10][9] = {};
    constexpr ThousandthsRounding() {
        for (int drop = 1; drop <= 8; ++drop) {
            half[drop] = 5 * text_words::kPowersOfTen[drop - 1];
            for (int whole = 1; whole <= 4; ++whole) {
                for (std::uint64_t lead = 0; lead <= 9; ++lead) {
                    const auto bits = std::bit_width((lead + 1) * text_words::kPowersOfTen[whole - 1] - 1);
                    margin[whole][lead][drop] = ((text_words::kPowersOfTen[3 + drop] << bits) >> 25) + 1;
                }
            }
        }
    }
};
inline constexpr ThousandthsRounding kRounding;

// Rounds `columns`, an `F8.3` field cut after its third fraction digit, by the `drop` digits
// cut (their number `rest`) from a number of `whole` digits before the point, the first of
// them `lead`: false where they lie too close to half a thousandth, or where rounding up
// carries past the last column's 9.
inline bool round_cut_field(std::uint64_t& columns, std::uint64_t rest, unsigned drop, unsigned whole, char lead) {
    if (drop == 0) return true;
    const std::uint64_t half = kRounding.half[drop];
    const std::uint64_t margin = kRounding.margin[whole][static_cast<unsigned char>(lead - '0')][drop];
    if ((rest + margin > half) & (rest < half + margin)) return false;
    // One thousandth more, in the last column, added without a branch: which way the digits
    // lie is as good as random.
    const bool up = rest > half;
    if (up & ((columns >> 56) == '9')) return false;
    columns += std::uint64_t{up} << 56;
    return true;
}

// The `F8.3` field of a number written with an exponent letter and a signed exponent of one
// or two digits, as "2.726090E+02", whose mantissa from column `first` on has `whole`
// digits before its point and ends at `mantissa_end`: the mantissa's digits with the point
// moved by the exponent, where that leaves one to four digits before it and at least three
// after; its length, or 0.
[[gnu::always_inline]] inline unsigned f8_3_columns_with_exponent(const char* text, std::uint32_t not_digits,
                                                                  unsigned first, unsigned whole, unsigned mantissa_end,
                                                                  std::uint64_t& field) {
    using namespace text_words;
    const char sign = text[mantissa_end + 1];
    if (sign != '+' && sign != '-') return 0;
    const unsigned exponent_first = mantissa_end + 2;
    const unsigned end = next_not_digit(not_digits, exponent_first);
    const unsigned exponent_digits = end - exponent_first;
    if (exponent_digits - 1 > 1) return 0;
    const int tens = text[exponent_first] - '0';
    const int magnitude = exponent_digits == 2 ? 10 * tens + (text[exponent_first + 1] - '0') : tens;
    // The digits before the field's point, and those after its thousandths.
    const int field_whole = static_cast<int>(whole) + (sign == '-' ? -magnitude : magnitude);
    const int drop = static_cast<int>(mantissa_end - first - 1) - field_whole - 3;
    const char* const mantissa = text + first;
    if (field_whole < 1 || field_whole > 4 - static_cast<int>(first) || drop < 0 || drop > 8 ||
        field_whole + 3 < static_cast<int>(whole) || (mantissa[0] == '0' && (field_whole > 1 || first != 0))) {
        return 0;
    }
    const auto kept = static_cast<unsigned>(field_whole);
    const unsigned blanks = 4 - kept;
    // The mantissa's digits without its point, and the field made of them: blanks, the
    // whole digits, the point and three fraction digits, a minus before them when negative.
    const std::uint64_t before_point = columns_below(whole);
    const std::uint64_t digits = (load_word(mantissa) & before_point) | (load_word(mantissa + 1) & ~before_point);
    std::uint64_t columns = (kEachByte * ' ' & columns_below(blanks)) | (digits & columns_below(kept)) << (8 * blanks) |
                            std::uint64_t{'.'} << 32 | ((digits >> (8 * kept)) & columns_below(3)) << 40;
    columns ^= (std::uint64_t{' ' ^ '-'} * first) << (8 * (blanks - first));
    const std::uint64_t rest = digits_number(digit_values(load_word(mantissa + kept + 4)), static_cast<unsigned>(drop));
    if (!round_cut_field(columns, rest, static_cast<unsigned>(drop), kept, mantissa[0])) return 0;
    field = columns;
    return end;
}

// The `F8.3` field of the number from `text` on, whose columns that are not digits
// `not_digits` marks: its length, or 0 when its text does not make the field (no whole
// digit, a leading zero before others, a plus sign, a negative number below 1, more than
// four columns before the point, more than eleven digits after it, digits after the
// thousandths too close to half of one, or a rounding up that carries). Fewer than three
// digits after the point, or no point, are made up with zeros. Numbers with an exponent
// are taken by f8_3_columns_with_exponent. Four columns before `text` must be readable.
[[gnu::always_inline]] inline unsigned f8_3_columns(const char* text, std::uint32_t not_digits, std::uint64_t& field) {
    using namespace text_words;
    const unsigned first = text[0] == '-' ? 1 : 0;
    // The column of the point, or of whatever ends the digits where there is none.
    const unsigned point = next_not_digit(not_digits, first);
    const unsigned whole = point - first;
    const bool has_point = text[point] == '.';
    const unsigned end = has_point ? next_not_digit(not_digits, point + 1) : point;
    if (whole == 0 || end > short_value::kColumns) return 0;
    if (is_exponent_letter(text[end])) {
        return has_point ? f8_3_columns_with_exponent(text, not_digits, first, whole, end, field) : 0;
    }
    if (point > 4 || (text[first] == '0' && (whole > 1 || first != 0))) return 0;
    const unsigned fraction = has_point ? end - point - 1 : 0;
    if (fraction > 11) return 0;
    const unsigned shown = fraction < 3 ? fraction : 3;
    const unsigned drop = fraction - shown;
    // The text from four columns before the point: blanks before the number, the point in
    // its column, and zeros after the fraction digits it shows.
    const std::uint64_t written = columns_below(5 + shown);
    std::uint64_t columns = blank_first(load_word(text + point - 4), 4 - point);
    columns = (columns & written & ~(kColumnBits << 32)) | (kEachByte * '0' & ~written) | std::uint64_t{'.'} << 32;
    const std::uint64_t rest = digits_number(digit_values(load_word(text + point + 4)), drop);
    if (!round_cut_field(columns, rest, drop, whole, text[first])) return 0;
    field = columns;
    return end;
}

}  // namespace korvalen::field_from_text
