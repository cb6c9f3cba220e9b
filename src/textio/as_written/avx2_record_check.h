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

// [G11] Where a record may hold a zero with a minus, "-0" at an integer field's end or
// "-0.000" at a real field's, as two vectors of 32 columns from columns `load_at` on, each
// of whose four words of eight columns holds at most one of those texts: a word is such a
// zero when, its other columns made all ones (`ignored`), it equals `pattern`. A word with
// no such text has a pattern no word can equal.
struct NegativeZeroLoads {
    std::size_t load_at[2] = {};
    alignas(32) std::uint8_t ignored[2][32] = {};
    alignas(32) std::uint8_t pattern[2][32] = {};
    bool found = false;
};

// The first pair of loads within the 64 columns from the record's start that hold each
// negative zero of `columns` in a word of its own.
constexpr NegativeZeroLoads negative_zero_loads(const WrittenColumns& columns) {
    struct Zero {
        std::size_t first;
        const char* text;
        std::size_t length;
    };
    Zero zeros[64] = {};
    std::size_t count = 0;
    for (std::size_t end = 0; end < 64; ++end) {
        if (((columns.integer_end >> end) & 1) != 0) zeros[count++] = {end - 1, "-0", 2};
        if (((columns.real_end >> end) & 1) != 0) zeros[count++] = {end - 5, "-0.000", 6};
    }
    for (std::size_t first = 0; first <= 32; ++first) {
        for (std::size_t second = first; second <= 32; ++second) {
            NegativeZeroLoads loads;
            loads.load_at[0] = first;
            loads.load_at[1] = second;
            bool used[2][4] = {};
            bool all_placed = true;
            for (std::size_t z = 0; z < count && all_placed; ++z) {
                bool placed = false;
                for (std::size_t load = 0; load < 2 && !placed; ++load) {
                    const std::size_t at = loads.load_at[load];
                    if (zeros[z].first < at) continue;
                    const std::size_t word = (zeros[z].first - at) / 8;
                    if (word >= 4 || used[load][word] || zeros[z].first + zeros[z].length > at + 8 * word + 8) continue;
                    used[load][word] = true;
                    for (std::size_t i = 0; i < 8; ++i) loads.ignored[load][8 * word + i] = 0xFF;
                    for (std::size_t i = 0; i < 8; ++i) loads.pattern[load][8 * word + i] = 0xFF;
                    for (std::size_t i = 0; i < zeros[z].length; ++i) {
                        const std::size_t byte = zeros[z].first - at + i;
                        loads.ignored[load][byte] = 0;
                        loads.pattern[load][byte] = static_cast<std::uint8_t>(zeros[z].text[i]);
                    }
                    placed = true;
                }
                all_placed = placed;
            }
            if (!all_placed) continue;
            for (std::size_t load = 0; load < 2; ++load) {
                for (std::size_t word = 0; word < 4; ++word) {
                    if (used[load][word]) continue;
                    for (std::size_t i = 0; i < 8; ++i) loads.ignored[load][8 * word + i] = 0xFF;
                }
            }
            loads.found = true;
            return loads;
        }
    }
    return {};
}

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

// What the vector check needs of the columns around a record: every column of the record is
// a blank's, a point's, a digit's or a lead's; a lead's next column is in its field; and the
// column before a field is a blank's, so that the column before each lead lies in the record.
constexpr bool has_record_fields(const WrittenColumns& columns, std::size_t length) {
    const std::uint64_t all = columns.blank | columns.point | columns.digit | columns.lead;
    return all == columns_below(length) && (columns.lead & ~((columns.lead | columns.digit) >> 1)) == 0 &&
           (columns.field_start & ~(columns.blank << 1)) == 0;
}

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

// [G11] Bytes other than zero where the words of load `load` (0 or 1) hold a zero with a
// minus.
template <const WrittenColumns& Columns>
[[gnu::target("avx2")]] inline __m256i negative_zero_words(const char* record, std::size_t load) {
    static constexpr NegativeZeroLoads kLoads = negative_zero_loads(Columns);
    static_assert(kLoads.found, "each negative zero in a word of its own");
    const __m256i words = text_columns(record + kLoads.load_at[load]) | rule_columns(kLoads.ignored[load], 0);
    return _mm256_cmpeq_epi64(words, rule_columns(kLoads.pattern[load], 0));
}

// Whether the `Length` columns of `record`, and with `LineEnd` the carriage return and line
// feed after them, are spelled as `Columns` says the program writes them: the rules of
// is_spelled_as_written. Reads from the column before the record to the 65th from its start.
template <const WrittenColumns& Columns, std::size_t Length, bool LineEnd>
[[gnu::target("avx2")]] inline bool is_avx2_spelled_as_written(const char* record) {
    static_assert(Length + (LineEnd ? 2 : 0) <= 64, "a record and its line end in 64 columns");
    static_assert(has_record_fields(Columns, Length), "each lead lies between columns of the record");
    static_assert(RecordReader::kReadableBeforeRecord >= 1 && RecordReader::kReadablePastRecord + 1 >= 65,
                  "the column before a record and the 65th from its start can be read");
    const __m256i misspelled = misspelled_record_columns<Columns, Length, LineEnd>(record, 0) |
                               misspelled_record_columns<Columns, Length, LineEnd>(record, 32);
    const __m256i negative_zeros = negative_zero_words<Columns>(record, 0) | negative_zero_words<Columns>(record, 1);
    // Joined by their larger bytes: an `or` of the masks of the words lets the compiler
    // make it a blend, which costs three times as much.
    const __m256i wrong = _mm256_max_epu8(misspelled, negative_zeros);
    return _mm256_testz_si256(wrong, wrong) != 0;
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
