#pragma once
// Text spelled exactly as the program writes an `Iw` field or an `F8.3` field: right-
// justified, blanks first, a minus for a value below zero, the whole part without a
// leading zero (a lone 0 when it is zero), and for `F8.3` the point and three digits.
// Reading such text and writing the value back gives the same text, so a read can keep it
// as the columns it will write instead of converting it.

#include <cstddef>
#include <cstdint>

#include "textio/text_words.h"
#include "textio/as_written/column_classes.h"

namespace korvalen::as_written {

// What each column of a written record holds, one bit per column.
struct WrittenColumns {
    std::uint64_t blank = 0;  // the blanks between fields
    std::uint64_t lead = 0;   // a whole part's columns before its last: blanks, a minus, digits
    std::uint64_t digit = 0;  // a whole part's last column, and the fraction
    std::uint64_t point = 0;
    std::uint64_t field_start = 0;  // the first column of each field
    std::uint64_t integer_end = 0;  // the last column of each integer field
    std::uint64_t real_end = 0;     // and of each real field
};

constexpr void add_integer_field(WrittenColumns& columns, std::size_t at, std::size_t width) {
    columns.lead |= columns_below(at + width - 1) & ~columns_below(at);
    columns.field_start |= std::uint64_t{1} << at;
    columns.digit |= std::uint64_t{1} << (at + width - 1);
    columns.integer_end |= std::uint64_t{1} << (at + width - 1);
}

constexpr void add_f8_3_field(WrittenColumns& columns, std::size_t at) {
    columns.lead |= columns_below(at + 3) & ~columns_below(at);
    columns.field_start |= std::uint64_t{1} << at;
    columns.point |= std::uint64_t{1} << (at + 4);
    columns.digit |= (columns_below(at + 8) & ~columns_below(at + 5)) | std::uint64_t{1} << (at + 3);
    columns.real_end |= std::uint64_t{1} << (at + 7);
}

// [G11] A minus before a zero value, "-0" or "-0.000", given where the values end: the
// program writes zero without a sign.
constexpr bool has_negative_zero(const ColumnClasses& text, std::uint64_t integer_ends, std::uint64_t real_ends) {
    std::uint64_t minus_zero = text.minus & (text.zero >> 1);
    return ((minus_zero & (integer_ends >> 1)) |
            (minus_zero & (text.zero >> 3) & (text.zero >> 4) & (text.zero >> 5) & (real_ends >> 5))) != 0;
}

// [G11] The columns where a zero with a minus, "-0" at an integer field's end or "-0.000" at
// a real field's, has its minus, and those where it has a zero. No column is both.
constexpr std::uint64_t negative_zero_minus_columns(const WrittenColumns& columns) {
    return (columns.integer_end >> 1) | (columns.real_end >> 5);
}

constexpr std::uint64_t negative_zero_zero_columns(const WrittenColumns& columns) {
    return columns.integer_end | (columns.real_end >> 4) | (columns.real_end >> 2) | (columns.real_end >> 1) |
           columns.real_end;
}

// What the checks of a whole record need of the columns around it: every column of the
// record is a blank's, a point's, a digit's or a lead's; a lead's next column is in its
// field; and the column before a field is a blank's, so that the column before each lead
// lies in the record.
constexpr bool has_record_fields(const WrittenColumns& columns, std::size_t length) {
    const std::uint64_t all = columns.blank | columns.point | columns.digit | columns.lead;
    return all == columns_below(length) && (columns.lead & ~((columns.lead | columns.digit) >> 1)) == 0 &&
           (columns.field_start & ~(columns.blank << 1)) == 0;
}

// The eight columns that end with the value starting at `text`, right-justified: `blanks`
// blanks, then the value's characters, as a word of eight columns (first column lowest,
// whatever the machine's byte order). The bytes past the value's, and every byte when
// `blanks` is above 7, are of no use. Eight characters from `text` on must be readable.
inline std::uint64_t right_justified(const char* text, std::uint64_t blanks) {
    // The leading blanks of a word with 0 to 7 of them.
    static constexpr std::uint64_t kLeadingBlanks[8] = {
        0, 0x20, 0x2020, 0x202020, 0x20202020, 0x2020202020, 0x202020202020, 0x20202020202020};
    const std::uint64_t characters = text_words::load_word(text);
    blanks &= 7;
    return (characters << (8 * blanks)) | kLeadingBlanks[blanks];
}

}  // namespace korvalen::as_written
