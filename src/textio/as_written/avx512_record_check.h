#pragma once
// [R1] The check of a whole record in one 64-column vector: the rules of the 32-column check
// (avx2_record_check.h), on its tables, for all 64 columns from the record's start at once,
// the outcome of each rule a mask of columns instead of a vector. A record and its line end
// fit in the 64 columns, so each rule is one operation per record instead of two, and the
// columns of a negative zero come from the same compare of the text.

#include "textio/as_written/avx2_record_check.h"

#if defined(KORVALEN_AVX2_COLUMNS)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "textio/record_layout.h"
#include "textio/record_reader.h"
#include "textio/as_written/shared_takes.h"
#include "textio/as_written/written_fields.h"

namespace korvalen::as_written {

#define KORVALEN_AVX512_TARGET "avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vbmi,avx512vbmi2"

// The 64 bytes of a table of 64 columns.
template <class Byte>
[[gnu::target(KORVALEN_AVX512_TARGET)]] inline __m512i all_rule_columns(const Byte* table) {
    return _mm512_loadu_si512(table);
}

// Whether the `Length` columns of `record`, and with `LineEnd` the carriage return and line
// feed after them, are spelled as `Columns` says the program writes them: exactly what
// is_avx2_spelled_as_written finds. Reads from the column before the record to the 65th
// from its start.
template <const WrittenColumns& Columns, std::size_t Length, bool LineEnd>
[[gnu::target(KORVALEN_AVX512_TARGET)]] inline bool is_avx512_spelled_as_written(const char* record) {
    static_assert(Length + (LineEnd ? 2 : 0) <= 64, "a record and its line end in 64 columns");
    static_assert(has_record_fields(Columns, Length), "each lead lies between columns of the record");
    static_assert(RecordReader::kReadableBeforeRecord >= 1 && RecordReader::kReadablePastRecord + 1 >= 65,
                  "the column before a record and the 65th from its start can be read");
    static constexpr RecordRules<Columns, Length, LineEnd> kRules;
    static constexpr NegativeZeroColumns<Columns> kSigns;
    const __m512i characters = _mm512_loadu_si512(record);
    const __m512i next = _mm512_loadu_si512(record + 1);
    const __m512i before = _mm512_loadu_si512(record - 1);
    const __m512i lead_zero = all_rule_columns(kRules.lead_zero);
    // [G8] each column holds a character in its range, and a lead only a blank, a minus or a
    // digit (the lookup of leads is the same in each 16 columns; its broadcast is written
    // with a mask of every lane, for which the compiler knows no lane is left undefined);
    const __m512i above_lowest = _mm512_sub_epi8(characters, all_rule_columns(kRules.lowest));
    const __m512i lead_lookup = _mm512_maskz_broadcast_i32x4(
        ~__mmask16{0}, _mm_load_si128(reinterpret_cast<const __m128i*>(kRules.not_in_lead)));
    const __m512i not_in_lead =
        _mm512_shuffle_epi8(lead_lookup, _mm512_add_epi8(characters, all_rule_columns(kRules.lookup_offset)));
    // [G9] in a lead, a digit or a minus comes only before a digit: before a column that
    // holds no digit, a lead's range is the blank alone;
    const __mmask64 no_digit_next = _mm512_cmpgt_epi8_mask(lead_zero, next);
    const __m512i range = _mm512_maskz_mov_epi8(~no_digit_next, all_rule_columns(kRules.above_lowest));
    const __mmask64 out_of_range = _mm512_cmpgt_epu8_mask(_mm512_or_si512(above_lowest, not_in_lead), range);
    // [G10] and a zero without a digit before it is a leading zero. (Past the record no
    // column is one: lead_zero there is below every character.)
    const __mmask64 leading_zero =
        _mm512_mask_cmpgt_epi8_mask(_mm512_cmpeq_epi8_mask(characters, lead_zero), lead_zero, before);
    if ((out_of_range | leading_zero) != 0) return false;
    // [G11]
    const std::uint64_t found = _mm512_cmpeq_epi8_mask(characters, all_rule_columns(kSigns.character));
    ColumnClasses signs;
    signs.minus = found & kSigns.minus;
    signs.zero = found & kSigns.zero;
    return !has_negative_zero_run<Columns>(signs);
}

// [R1] Whether a whole record is spelled as `Layout` writes it, checked in one vector.
template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET)]] inline bool is_avx512_record_as_written(const char* record) {
    static constexpr WrittenColumns kColumns = record_columns<Layout>();
    return is_avx512_spelled_as_written<kColumns, record_length(Layout), false>(record);
}

// [R2] The same, with the carriage return and the line feed that end the record's line.
template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET)]] inline bool is_avx512_line_as_written(const char* line) {
    static constexpr WrittenColumns kColumns = record_columns<Layout>();
    return is_avx512_spelled_as_written<kColumns, record_length(Layout), true>(line);
}

}  // namespace korvalen::as_written

#undef KORVALEN_AVX512_TARGET

#endif
