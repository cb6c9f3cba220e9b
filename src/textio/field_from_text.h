#pragma once
// The columns of the station record's `I4` and `F8.3` fields made from a value's own text,
// where its digits are the field's: an integer of up to four columns, as "631" or "-7", is
// the field right-justified; a decimal of up to four whole columns, as "27.6520004" or
// "283.15", is its text cut after the third fraction digit (or made up with zeros to it),
// rounded there by the digits cut where those lie farther from the halfway point than the
// float nearest to the number can (as the field filled from thousandths is,
// scanned_number_puts.h); a mantissa of one digit before its point with an exponent, as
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

// Whether `lead` is a zero and `count` is 2 or more, as one test of a number made of both:
// a zero is as common a lead digit as any, and a compiler may test two conditions joined
// otherwise one by one, the branch on the digit then guessed wrong as often as it is a zero.
inline bool zero_before_more(char lead, unsigned count) {
    // The top bit set for a zero, and for a count of 2 or more.
    const std::uint32_t zero = static_cast<std::uint32_t>(static_cast<unsigned char>(lead) ^ '0') - 1;
    const std::uint32_t more = 1U - count;
    return ((zero & more) >> 31) != 0;
}

// The columns a field keeps of a word of its text, and the characters it has in the others.
struct FieldMask {
    std::uint64_t kept;
    std::uint64_t made;
};

// For an integer of `length` columns (1 to 4) loaded from four columns before its end: its
// own columns kept, blanks before them.
struct IntegerMasks {
    FieldMask of_length[5] = {};
    constexpr IntegerMasks() {
        for (unsigned length = 1; length <= 4; ++length) {
            const std::uint64_t blanks = short_value::kColumnsBelow[4 - length];
            of_length[length] = {~blanks, text_words::kEachByte * ' ' & blanks};
        }
    }
};
inline constexpr IntegerMasks kIntegerMasks;

// The `I4` field of the integer from `text` on: its length, or 0 when it is not a plain
// integer of up to four columns (a leading zero or a plus sign is left to the conversion,
// which drops them). Its columns are found in its first word alone, which a field of four
// holds whatever follows. Four columns before `text` must be readable.
// `first` is 1 where the text starts with a minus, 0 where it does not.
template <unsigned first>
[[gnu::always_inline]] inline unsigned i4_columns_after(const char* text, std::uint64_t& field) {
    using namespace text_words;
    const std::uint64_t word = load_word(text);
    // The columns that are not digits, but for a minus in the first.
    const std::uint64_t marks = not_digit_marks(digit_values(word)) & ~(std::uint64_t{first} << 7);
    const auto end = static_cast<unsigned>(std::countr_zero(marks)) / 8;
    const auto lead = static_cast<char>(word >> (8 * first));
    // No digit, more than four columns, or a zero before other digits or after a minus.
    if (end - 1 > 3 || end == first) return 0;
    if (zero_before_more(lead, end)) return 0;
    const FieldMask& mask = kIntegerMasks.of_length[end];
    field = (load_word(text + end - 4) & mask.kept) | mask.made;
    return end;
}

// i4_columns_after for the sign that `text` starts with, chosen by a branch, so that the
// marks of the digits wait on no test of the sign.
[[gnu::always_inline]] inline unsigned i4_columns(const char* text, std::uint64_t& field) {
    return text[0] == '-' ? i4_columns_after<1>(text, field) : i4_columns_after<0>(text, field);
}

// Up to eight digits after a field's thousandths as a word that compares as they do: their
// digit values, the first in the highest byte, zeros in the columns after them, so that a
// number of them compares as the same digits followed by zeros, without their number made.
inline std::uint64_t cut_digits(const char* cut, unsigned drop) {
    const std::uint64_t digits = text_words::digit_values(text_words::load_word(cut)) & columns_below(drop);
    return __builtin_bswap64(digits);
}

// The digits of a number below 10^8 as cut_digits gives eight of them.
constexpr std::uint64_t compared_digits(std::uint64_t number) {
    std::uint64_t word = 0;
    for (unsigned byte = 0; byte < 8; ++byte, number /= 10) word |= (number % 10) << (8 * byte);
    return word;
}

// Half of one thousandth, as the digits after the thousandths compare.
inline constexpr std::uint64_t kComparedHalf = compared_digits(50'000'000);

// For a number of `whole` digits before the point (1 to 4), the first of them the digit
// `lead`: the eight digits after its thousandths, as cut_digits gives them, strictly between
// which the float nearest to the number may round otherwise than they do. The margin around
// half a thousandth is half the spacing of floats below 2^bits, bits the most that such a
// whole part needs, as the conversion from thousandths takes it for the number's own whole
// part (never more), and one unit of the eighth digit more; fewer digits compare as they do
// with zeros after them. Each range is kept as its first cut and its width, so that one
// unsigned comparison tests it: which side of the halfway point the digits lie on is as good
// as random, and a branch on either bound alone would be guessed wrong half the time.
struct ThousandthsRounding {
    struct Doubt {
        std::uint64_t first;
        std::uint64_t width;
    };
    // By the whole digits and the low four bits of the lead digit's character.
    Doubt doubt[5][16] = {};
    constexpr ThousandthsRounding() {
        constexpr std::uint64_t kHalf = 50'000'000;
        for (unsigned whole = 1; whole <= 4; ++whole) {
            for (std::uint64_t lead = 0; lead <= 9; ++lead) {
                const auto bits = std::bit_width((lead + 1) * text_words::kPowersOfTen[whole - 1] - 1);
                const std::uint64_t margin = ((text_words::kPowersOfTen[11] << bits) >> 25) + 1;
                const std::uint64_t low = compared_digits(kHalf - margin);
                const std::uint64_t high = compared_digits(kHalf + margin);
                doubt[whole][lead] = {low + 1, high - low - 1};
            }
        }
    }
};
inline constexpr ThousandthsRounding kRounding;

// One thousandth more in `columns`, an `F8.3` field whose last column holds a 9: the nines
// from the last column back, over the point, turned to zeros and the digit before them
// raised by one; false where no digit is there to raise (a blank or a minus, which the
// field's own formatting moves).
inline bool carry_thousandth(std::uint64_t& columns) {
    using namespace text_words;
    const std::uint64_t nines = columns_holding(columns, '9');
    const std::uint64_t carried = nines | std::uint64_t{0x80} << 32;
    // The columns carried over, counted back from the last, and the column that takes the one.
    const auto run = static_cast<unsigned>(std::countl_zero(~carried & kHighBits)) / 8;
    if (run == 8) return false;
    const unsigned raised = 7 - run;
    const auto digit = static_cast<unsigned char>(columns >> (8 * raised));
    if (digit < '0' || digit > '8') return false;
    const std::uint64_t nine_columns = ((nines >> 7) * kColumnBits) & ~columns_below(raised + 1);
    columns = columns + (std::uint64_t{1} << (8 * raised)) - (kEachByte * ('9' - '0') & nine_columns);
    return true;
}

// Rounds `columns`, an `F8.3` field cut after its third fraction digit, by the digits cut,
// `rest` as cut_digits gives them, from a number of `whole` digits before the point, the
// first of them `lead`: false where they lie too close to half a thousandth, or where
// rounding up carries into the columns before the number. Without digits cut, or only zeros,
// the field stands as it is.
inline bool round_cut_field(std::uint64_t& columns, std::uint64_t rest, unsigned whole, char lead) {
    const ThousandthsRounding::Doubt& doubt = kRounding.doubt[whole][static_cast<unsigned char>(lead) & 15];
    if (rest - doubt.first < doubt.width) return false;
    // One thousandth more, in the last column, added without a branch: which way the digits
    // lie is as good as random. Only where it lands on a 9, the top byte then one past it,
    // is it carried.
    const std::uint64_t rounded = columns + (std::uint64_t{rest > kComparedHalf} << 56);
    if ((rounded >> 56) == '9' + 1) [[unlikely]] return carry_thousandth(columns);
    columns = rounded;
    return true;
}

// For a number of one digit before its point and an exponent that moves the point `shift`
// columns to the right (0 to 3), `first` 1 after a minus, loaded from three columns before the
// point's column less the shift, so that the lead digit and the digits after the field's point
// lie in their columns of the field: those kept, the digits after the mantissa's point that the
// field shows before its own taken from the word moved one column back (over the mantissa's
// point), and blanks, the minus and the point made.
struct ExponentMasks {
    struct Mask {
        std::uint64_t kept;
        std::uint64_t moved;
        std::uint64_t made;
        std::uint64_t padding;  // to a size of a power of two, which the index scales by a shift
    };
    Mask of_shape[2][4] = {};
    constexpr ExponentMasks() {
        for (unsigned first = 0; first <= 1; ++first) {
            for (unsigned shift = 0; shift + first <= 3; ++shift) {
                const std::uint64_t blanks = short_value::kColumnsBelow[3 - shift];
                std::uint64_t made = (text_words::kEachByte * ' ' & blanks) | std::uint64_t{'.'} << 32;
                if (first != 0) made ^= std::uint64_t{' ' ^ '-'} << (8 * (2 - shift));
                of_shape[first][shift] = {~short_value::kColumnsBelow[5] | text_words::kColumnBits << (8 * (3 - shift)),
                                          short_value::kColumnsBelow[4] & ~short_value::kColumnsBelow[4 - shift],
                                          made, 0};
            }
        }
    }
};
inline constexpr ExponentMasks kExponentMasks;

// The `F8.3` field of a number written with one digit before its point, as writers of
// exponents put them, and an exponent of a letter, a plus and one or two digits, as
// "2.726090E+02", from `text` on: the mantissa's digits with the point moved by the
// exponent, where that leaves one to four digits before it and at least three after; its
// length, or 0 (a negative exponent is left to the conversion). Its columns are found from
// words of its own text, the point's and the exponent's at fixed places from the lead digit
// and the fraction's end from its digits, not from a mask of all sixteen columns, so that a
// text of another shape is given up after a few steps. Three columns before `text` must be
// readable.
template <unsigned first>
[[gnu::always_inline]] inline unsigned f8_3_columns_with_exponent_after(const char* text, std::uint64_t& field) {
    using namespace text_words;
    const char* const mantissa = text + first;
    const std::uint64_t head = load_word(mantissa);
    // The lead digit's value where a point follows it, 10 or more otherwise: one test of both.
    const std::uint64_t lead = (head & 0xFFFF) - ('0' | '.' << 8);
    // Tested first, so that a decimal of more whole digits costs little more than this test.
    if (lead > 9) return 0;
    // The fraction's digits, up to seven found in the word after the point, more in the next.
    auto fraction = static_cast<unsigned>(std::countr_zero(not_digit_marks(digit_values(load_word(mantissa + 2))))) / 8;
    if (fraction == 8) [[unlikely]] {
        fraction += static_cast<unsigned>(std::countr_zero(not_digit_marks(digit_values(load_word(mantissa + 10))))) / 8;
    }
    // The letter in either case, the plus, and one digit, or two the first of which is a zero.
    const std::uint64_t exponent = load_word(mantissa + 2 + fraction);
    const char letter = static_cast<char>(exponent);
    const auto sign = static_cast<unsigned char>(exponent >> 8);
    const auto digit = [exponent](unsigned column) { return static_cast<unsigned>((exponent >> (8 * column)) & 0xFF) - '0'; };
    const bool two_digits = digit(2) == 0;
    const unsigned shift = two_digits ? digit(3) : digit(2);
    // The digits after the field's thousandths: at most eight.
    const unsigned drop = fraction - shift - 3;
    // Each check a branch of its own: all of them pass for the values of a file spelled so.
    if (sign != '+' || !is_exponent_letter(letter)) return 0;
    if (shift + first > 3 || drop > 8) return 0;
    if (lead == 0 && shift + first != 0) return 0;
    const std::uint64_t word = load_word(mantissa + shift - 3);
    const ExponentMasks::Mask& mask = kExponentMasks.of_shape[first][shift];
    std::uint64_t columns = (word & mask.kept) | ((word >> 8) & mask.moved) | mask.made;
    // Only zeros cut, as writers of exponents put them for a number of thousandths, leave the
    // field as it stands: tested first, by a branch, as the values of such a file all are.
    const std::uint64_t rest = cut_digits(mantissa + shift + 5, drop);
    if (rest != 0 && !round_cut_field(columns, rest, shift + 1, static_cast<char>(head))) return 0;
    field = columns;
    return first + 2 + fraction + (two_digits ? 4 : 3);
}

// f8_3_columns_with_exponent_after for the sign that `text` starts with: the columns it
// loads then lie at fixed places from `text`, not at places that wait on the sign's test.
[[gnu::always_inline]] inline unsigned f8_3_columns_with_exponent(const char* text, std::uint64_t& field) {
    return text[0] == '-' ? f8_3_columns_with_exponent_after<1>(text, field)
                          : f8_3_columns_with_exponent_after<0>(text, field);
}

// For a number whose point (or the end of its digits) is `point` columns from its first (1 to
// 4), loaded from four columns before the point, `shown` digits after the point (0 to 3):
// blanks before the number, the point in its column, zeros after the digits shown.
struct DecimalMasks {
    FieldMask of_shape[5][4] = {};
    constexpr DecimalMasks() {
        for (unsigned point = 1; point <= 4; ++point) {
            for (unsigned shown = 0; shown <= 3; ++shown) {
                const std::uint64_t blanks = short_value::kColumnsBelow[4 - point];
                const std::uint64_t written = short_value::kColumnsBelow[5 + shown];
                const std::uint64_t point_column = text_words::kColumnBits << 32;
                of_shape[point][shown] = {~blanks & written & ~point_column,
                                          (text_words::kEachByte * ' ' & blanks) |
                                              (text_words::kEachByte * '0' & ~written) | std::uint64_t{'.'} << 32};
            }
        }
    }
};
inline constexpr DecimalMasks kDecimalMasks;

// The `F8.3` field of the number from `text` on: its length, or 0 when its text does not
// make the field (no whole digit, a leading zero before others, a plus sign, a negative
// number below 1, more than four columns before the point, more than eleven digits after
// it, digits after the thousandths too close to half of one, or a rounding up that carries).
// Fewer than three digits after the point, or no point, are made up with zeros; numbers with
// an exponent are left to f8_3_columns_with_exponent or the conversion. Four columns before
// `text` must be readable, and sixteen from it.
[[gnu::always_inline]] inline unsigned f8_3_columns(const char* text, std::uint64_t& field) {
    using namespace text_words;
    const std::uint64_t head = load_word(text);
    const unsigned first = static_cast<char>(head) == '-' ? 1 : 0;
    // The columns that are not digits, by the high bits of their bytes: in the first word
    // but for the sign's, where the point lies in any field's text, and in the word after
    // it, where only the fraction's end may. Kept as two words, not gathered into one mask
    // of columns, so that the point's column is found in one step from the load.
    const std::uint64_t marks = not_digit_marks(digit_values(head)) & ~(std::uint64_t{first} << 7);
    const std::uint64_t later_marks = not_digit_marks(digit_values(load_word(text + 8)));
    // The column of the point, or of whatever ends the digits where there is none (8 where
    // the first word holds only digits), and the column after the fraction (16 where none
    // ends it within the two words).
    const auto point = static_cast<unsigned>(std::countr_zero(marks)) / 8;
    const bool has_point = text[point] == '.';
    const std::uint64_t after_point = marks & (marks - (has_point ? 1 : 0));
    const unsigned end = after_point != 0 ? static_cast<unsigned>(std::countr_zero(after_point)) / 8
                                          : 8 + static_cast<unsigned>(std::countr_zero(later_marks)) / 8;
    const unsigned whole = point - first;
    // No more than four columns before the point, which keeps the end within the sixteen.
    if (point > 4) return 0;
    // Most values end at a blank; those with an exponent are left to the conversion.
    const char after = text[end];
    if (after != ' ' && is_exponent_letter(after)) return 0;
    const char lead = text[first];
    const unsigned fraction = end - point - (has_point ? 1 : 0);
    if (whole == 0 || fraction > 11) return 0;
    if (zero_before_more(lead, point)) return 0;
    const unsigned shown = fraction < 3 ? fraction : 3;
    const FieldMask& mask = kDecimalMasks.of_shape[point][shown];
    std::uint64_t columns = (load_word(text + point - 4) & mask.kept) | mask.made;
    if (!round_cut_field(columns, cut_digits(text + point + 4, fraction - shown), whole, lead)) return 0;
    field = columns;
    return end;
}

}  // namespace korvalen::field_from_text
