#pragma once
// [R1] The check of a whole record in 32-column vectors. Each rule is a few byte operations
// on 32 columns at once against tables of what each column of the record allows, and a
// neighbour's class is read from the same text loaded one column to either side, so no
// column's result leaves the vectors until one test of the whole record. A record read in a
// run is checked with its carriage return and line feed, in the same operations.

#include "textio/as_written/column_classes.h"

#if defined(KORVALEN_AVX2_COLUMNS)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "textio/record_layout.h"
#include "textio/record_reader.h"
#include "textio/as_written/shared_takes.h"
#include "textio/as_written/written_fields.h"

namespace korvalen::as_written {

// What each of the 64 columns from a record's start allows, as the vector check reads it,
// for a record of `Length` columns spelled as `Columns` says, and with `LineEnd` a carriage
// return and a line feed after it. The columns past those allow anything.
template <const WrittenColumns& Columns, std::size_t Length, bool LineEnd>
struct RecordRules {
    // [G8] The characters a column allows lie from `lowest` to `lowest` + `above_lowest`: one
    // character in a blank's, a point's and a line end's column, the digits in a digit's,
    // and from the blank to '9' in a whole part's lead. Past the record `above_lowest` is
    // 0xFF, which no character's distance from `lowest` exceeds.
    alignas(32) std::uint8_t lowest[64];
    alignas(32) std::uint8_t above_lowest[64];
    // Added to a character before `not_in_lead` is looked up: the digits reach 0x80 on, where
    // the lookup gives 0 whatever the table holds, and so do the characters of every other
    // column's range. In a lead column a blank and a minus land at 0x70 and 0x7D, the
    // characters between them and the digits at the table's other places.
    alignas(32) std::uint8_t lookup_offset[64];
    alignas(32) std::uint8_t not_in_lead[32];  // 0xFF but at low four bits 0x0 and 0xD, twice
    // [G9] [G10] '0' in a lead column: a digit is a character not below it in the columns
    // around, and a zero there comes only after a digit. Elsewhere -128, which no character
    // is below.
    alignas(32) std::int8_t lead_zero[64];

    constexpr RecordRules() : lowest{}, above_lowest{}, lookup_offset{}, not_in_lead{}, lead_zero{} {
        for (std::size_t i = 0; i < 64; ++i) {
            auto in = [&](std::uint64_t columns) { return ((columns >> i) & 1) != 0; };
            auto allow = [&](char first, char last) {
                lowest[i] = static_cast<std::uint8_t>(first);
                above_lowest[i] = static_cast<std::uint8_t>(last - first);
                lookup_offset[i] = static_cast<std::uint8_t>(0x80 - first);
            };
            lead_zero[i] = -128;
            if (i >= Length + (LineEnd ? 2 : 0)) {
                above_lowest[i] = 0xFF;
            } else if (i >= Length) {
                allow(i == Length ? '\r' : '\n', i == Length ? '\r' : '\n');
            } else if (in(Columns.lead)) {
                allow(' ', '9');
                lookup_offset[i] = 0x50;
                lead_zero[i] = '0';
            } else if (in(Columns.digit)) {
                allow('0', '9');
            } else if (in(Columns.point)) {
                allow('.', '.');
            } else {
                allow(' ', ' ');
            }
        }
        for (std::size_t i = 0; i < 32; ++i) {
            not_in_lead[i] = (i % 16 == 0 || i % 16 == 0xD) ? 0 : 0xFF;
        }
    }
};

// The 32 bytes of a table from column `column` on.
template <class Byte>
[[gnu::target("avx2")]] inline __m256i rule_columns(const Byte* table, std::size_t column) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(table + column));
}

[[gnu::target("avx2")]] inline __m256i text_columns(const char* text) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
}

// Bytes other than zero where the 32 columns of `record` from column `column` on (0 or 32)
// break the rules. Each rule either marks a column as out of its range or narrows the range:
// a column is wrong where its character's distance from the lowest allowed, or 0xFF where a
// rule marks it, is above what the rules leave of its range. A neighbour of a lead counts as
// a digit when it is not below '0': exact wherever the neighbour's own column holds what it
// allows, and where it does not, that column makes the record wrong anyway.
template <const WrittenColumns& Columns, std::size_t Length, bool LineEnd>
[[gnu::target("avx2")]] inline __m256i misspelled_record_columns(const char* record, std::size_t column) {
    static constexpr RecordRules<Columns, Length, LineEnd> kRules;
    const __m256i characters = text_columns(record + column);
    const __m256i next = text_columns(record + column + 1);
    const __m256i before = text_columns(record + column - 1);
    const __m256i lead_zero = rule_columns(kRules.lead_zero, column);
    // [G8] each column holds a character in its range, and a lead only a blank, a minus or a
    // digit;
    const __m256i above_lowest = _mm256_sub_epi8(characters, rule_columns(kRules.lowest, column));
    const __m256i not_in_lead = _mm256_shuffle_epi8(
        rule_columns(kRules.not_in_lead, 0), _mm256_add_epi8(characters, rule_columns(kRules.lookup_offset, column)));
    // [G9] in a lead, a digit or a minus comes only before a digit: before a column that
    // holds no digit, a lead's range is the blank alone;
    const __m256i no_digit_next = _mm256_cmpgt_epi8(lead_zero, next);
    const __m256i range = _mm256_andnot_si256(no_digit_next, rule_columns(kRules.above_lowest, column));
    // [G10] and a zero without a digit before it is a leading zero.
    const __m256i leading_zero = _mm256_cmpeq_epi8(characters, lead_zero) & _mm256_cmpgt_epi8(lead_zero, before);
    return _mm256_subs_epu8(above_lowest | not_in_lead | leading_zero, range);
}

// [G11] The columns where a negative zero has its minus and its zeros: has_negative_zero
// reads the minus signs and the zeros of a text there alone. No column is both, so one
// compare of each column with the character it may hold finds both.
template <const WrittenColumns& Columns>
struct NegativeZeroColumns {
    std::uint64_t minus = negative_zero_minus_columns(Columns);
    std::uint64_t zero = negative_zero_zero_columns(Columns);
    alignas(32) char character[64] = {};  // '-' or '0' where a column may hold it

    constexpr NegativeZeroColumns() {
        for (std::size_t i = 0; i < 64; ++i) {
            if (((minus >> i) & 1) != 0) character[i] = '-';
            if (((zero >> i) & 1) != 0) character[i] = '0';
        }
    }
};

// The minus signs and zeros of the 64 columns from `record` on where a negative zero has
// them, for has_negative_zero.
template <const WrittenColumns& Columns>
[[gnu::target("avx2")]] inline ColumnClasses negative_zero_signs(const char* record) {
    static constexpr NegativeZeroColumns<Columns> kColumns;
    static_assert((kColumns.minus & kColumns.zero) == 0, "no column holds both a negative zero's minus and a zero");
    const auto low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(text_columns(record), rule_columns(kColumns.character, 0))));
    const auto high = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(text_columns(record + 32), rule_columns(kColumns.character, 32))));
    const std::uint64_t found = std::uint64_t{low} | std::uint64_t{high} << 32;
    ColumnClasses signs;
    signs.minus = found & kColumns.minus;
    signs.zero = found & kColumns.zero;
    return signs;
}

// [G11] has_negative_zero in fewer steps, for text that the other rules have found spelled
// as written: each "-0" or "-0.000" that may end a field is a run of columns from its minus
// to the field's end, a real's point among them, which those rules have found in its
// column. A run is there where each of its columns holds its character: added to the first
// column of every run, those columns then carry into the column past the run's end.
template <const WrittenColumns& Columns>
struct NegativeZeroRuns {
    std::uint64_t first = negative_zero_minus_columns(Columns);
    std::uint64_t point = Columns.real_end >> 3;
    std::uint64_t past = (Columns.integer_end | Columns.real_end) << 1;
};

template <const WrittenColumns& Columns>
inline bool has_negative_zero_run(const ColumnClasses& signs) {
    static constexpr NegativeZeroRuns<Columns> kRuns;
    static_assert((kRuns.past & (negative_zero_minus_columns(Columns) | negative_zero_zero_columns(Columns) |
                                 kRuns.point)) == 0 &&
                      (Columns.real_end | Columns.integer_end) >> 63 == 0,
                  "the column past each run lies outside every run, within 64 columns");
    return (((signs.minus | signs.zero | kRuns.point) + kRuns.first) & kRuns.past) != 0;
}

// Whether the `Length` columns of `record`, and with `LineEnd` the carriage return and line
// feed after them, are spelled as `Columns` says the program writes them: the rules of the
// portable record check. Reads from the column before the record to the 65th from its start.
template <const WrittenColumns& Columns, std::size_t Length, bool LineEnd>
[[gnu::target("avx2")]] inline bool is_avx2_spelled_as_written(const char* record) {
    static_assert(Length + (LineEnd ? 2 : 0) <= 64, "a record and its line end in 64 columns");
    static_assert(has_record_fields(Columns, Length), "each lead lies between columns of the record");
    static_assert(RecordReader::kReadableBeforeRecord >= 1 && RecordReader::kReadablePastRecord + 1 >= 65,
                  "the column before a record and the 65th from its start can be read");
    const __m256i misspelled = misspelled_record_columns<Columns, Length, LineEnd>(record, 0) |
                               misspelled_record_columns<Columns, Length, LineEnd>(record, 32);
    return _mm256_testz_si256(misspelled, misspelled) != 0 &&
           !has_negative_zero_run<Columns>(negative_zero_signs<Columns>(record));  // [G11]
}

// [R1] Whether a whole record is spelled as `Layout` writes it, checked in vectors.
template <const RecordLayout& Layout>
[[gnu::target("avx2")]] inline bool is_avx2_record_as_written(const char* record) {
    static constexpr WrittenColumns kColumns = record_columns<Layout>();
    return is_avx2_spelled_as_written<kColumns, record_length(Layout), false>(record);
}

// [R2] The same, with the carriage return and the line feed that end the record's line.
template <const RecordLayout& Layout>
[[gnu::target("avx2")]] inline bool is_avx2_line_as_written(const char* line) {
    static constexpr WrittenColumns kColumns = record_columns<Layout>();
    return is_avx2_spelled_as_written<kColumns, record_length(Layout), true>(line);
}

}  // namespace korvalen::as_written

#endif
