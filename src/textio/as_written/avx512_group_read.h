#pragma once
// The group read of eight values on machines with 64-column vectors that move bytes anywhere
// within a vector: the window's value ends and starts are packed into bytes, the eight words
// are moved out of the window in one permute, checked in one vector, and stored in a record
// with one more permute. It takes exactly the groups that take_avx2_group takes, and leaves
// the others to take_portable_group. The rule table in avx2_group_read.h lists where each
// rule is applied here.

#include "textio/as_written/avx2_group_read.h"
#include "textio/as_written/avx512_record_check.h"

#if defined(KORVALEN_AVX2_COLUMNS)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "textio/free_format.h"
#include "textio/record_layout.h"
#include "textio/as_written/shared_takes.h"
#include "textio/as_written/portable_read.h"

namespace korvalen::as_written {

#define KORVALEN_AVX512_TARGET "avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vbmi,avx512vbmi2"

// The bytes of `bytes` at the columns `columns` gives, for every byte. (The intrinsics that
// leave no bytes as they were are written with a mask of every byte, for which the compiler
// knows no byte is left undefined.)
[[gnu::target(KORVALEN_AVX512_TARGET)]] inline __m512i permuted(__m512i columns, __m512i bytes) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, columns, bytes);
}

// The constant vectors of the read for `Layout`, byte by byte.
template <const RecordLayout& Layout>
struct Avx512Tables {
    alignas(64) std::uint8_t column[64];        // each byte's own number, 0 to 63
    alignas(64) std::uint8_t word_of_byte[64];  // the word a byte is in, 0 to 7
    alignas(64) std::int8_t from_last[64];      // a byte's column in its word less 7
    alignas(64) std::uint8_t by_low[64];        // ClassTables' lookups, for four lanes
    alignas(64) std::uint8_t by_high[64];
    alignas(64) std::uint8_t record_sources[64];  // for each record byte, the word byte it takes
    std::uint64_t record_covered = 0;             // the record bytes some word covers
    alignas(64) std::uint8_t made_up[64];         // ".000" in each word's last four bytes
    std::uint64_t first_bytes = 0;                // each word's first byte

    constexpr Avx512Tables()
        : column{}, word_of_byte{}, from_last{}, by_low{}, by_high{}, record_sources{}, made_up{} {
        constexpr ClassTables kClasses;
        for (std::size_t b = 0; b < 64; ++b) {
            column[b] = static_cast<std::uint8_t>(b);
            word_of_byte[b] = static_cast<std::uint8_t>(b / 8);
            from_last[b] = static_cast<std::int8_t>(static_cast<int>(b % 8) - 7);
            by_low[b] = kClasses.by_low[b % 16];
            by_high[b] = kClasses.by_high[b % 16];
        }
        for (std::size_t b = 0; b < 64; ++b) {
            made_up[b] = static_cast<std::uint8_t>(kPointAndZeros >> (8 * (b % 8)));
            if (b % 8 == 0) first_bytes |= std::uint64_t{1} << b;
        }
        // store_words stores the words from the last to the first: a byte keeps the first word's
        // that covers it.
        const std::size_t offsets[8] = {word_offset_in_record<Layout, 0>(), word_offset_in_record<Layout, 1>(),
                                        word_offset_in_record<Layout, 2>(), word_offset_in_record<Layout, 3>(),
                                        word_offset_in_record<Layout, 4>(), word_offset_in_record<Layout, 5>(),
                                        word_offset_in_record<Layout, 6>(), word_offset_in_record<Layout, 7>()};
        for (std::size_t k = 8; k-- > 0;) {
            for (std::size_t b = 0; b < 8; ++b) {
                record_sources[offsets[k] + b] = static_cast<std::uint8_t>(8 * k + b);
                record_covered |= std::uint64_t{1} << (offsets[k] + b);
            }
        }
    }

    [[gnu::target(KORVALEN_AVX512_TARGET)]] static __m512i vector(const void* bytes) {
        return _mm512_loadu_si512(bytes);
    }
};

// [G5], [G8] to [G10] The columns of the eight words of a group of `Layout`, `words`, that
// break the word rules, as misspelled_bytes finds them.
template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET)]] inline __mmask64 misspelled_columns(__m512i words) {
    static constexpr WrittenColumns kColumns = word_columns<Layout>();
    static constexpr WordRules<kColumns> kRules;
    static constexpr Avx512Tables<Layout> kTables;
    const __m512i low_bits = _mm512_set1_epi8(0x0F);
    const __m512i classes =
        _mm512_shuffle_epi8(Avx512Tables<Layout>::vector(kTables.by_low), words & low_bits) &
        _mm512_shuffle_epi8(Avx512Tables<Layout>::vector(kTables.by_high), _mm512_srli_epi16(words, 4) & low_bits);
    // The digits' class is a byte's highest bit. The masks are joined in mask registers, whose
    // operations are quicker to the group's last test than those of general registers.
    const __mmask64 no_digit_next =
        _mm512_testn_epi8_mask(_mm512_maskz_srli_epi64(~__mmask8{0}, classes, 8), _mm512_set1_epi8(-128));
    const __mmask64 no_digit_before =
        _mm512_testn_epi8_mask(_mm512_maskz_slli_epi64(~__mmask8{0}, classes, 8), _mm512_set1_epi8(-128));
    const __mmask64 not_allowed =
        _mm512_testn_epi8_mask(classes, Avx512Tables<Layout>::vector(kRules.allowed));  // [G8], [G5]
    const __mmask64 leading = _mm512_mask_test_epi8_mask(no_digit_next, classes,
                                                         Avx512Tables<Layout>::vector(kRules.before_a_digit));  // [G9]
    const __mmask64 leading_zero = _mm512_mask_test_epi8_mask(
        no_digit_before, classes, Avx512Tables<Layout>::vector(kRules.after_a_digit));  // [G10]
    return _kor_mask64(not_allowed, _kor_mask64(leading, leading_zero));
}

// take_avx2_group in 64-column vectors.
template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET)]] inline bool take_avx512_group(const char* text, const char* end,
                                                                     const FreeTarget* targets, unsigned& length) {
    static_assert(has_written_fields<Layout>(), "the fields are Iw fields of up to 8 columns and F8.3 fields");
    static_assert(Layout.size == 8, "a group of eight values fills one vector of eight words");
    static constexpr Avx512Tables<Layout> kTables;
    static constexpr NegativeZeroWords<Layout> kNegativeZeros;
    const std::size_t left = static_cast<std::size_t>(end - text);
    const __m512i window = _mm512_loadu_si512(text);
    const __mmask64 points = _mm512_cmpeq_epi8_mask(window, _mm512_set1_epi8('.'));
    const WindowValues values(_mm512_cmpeq_epi8_mask(window, _mm512_set1_epi8(' ')), points, left);
    const std::uint64_t group_end = values.group_end();
    if (group_end == 0) return false;
    // [G3] Each word's bytes from the eight columns that end with its value: the value ends and
    // starts packed into bytes, and each spread over its word.
    const __m512i columns = Avx512Tables<Layout>::vector(kTables.column);
    const __m512i word_of_byte = Avx512Tables<Layout>::vector(kTables.word_of_byte);
    const __m512i lasts = _mm512_maskz_compress_epi8(values.value_ends, columns);
    const __m512i firsts = _mm512_maskz_compress_epi8(values.values & ~(values.values << 1), columns);
    const __m512i value_lasts = permuted(word_of_byte, lasts);
    const __m512i value_firsts = permuted(word_of_byte, firsts);
    // Each word's sources from the eight columns that end with its value, and [G6] for a real
    // whose text lacks columns from as many columns on: the counts as bytes of 4, 2 and 1 in
    // the columns that end the reals, moved to the words as their last columns are. The bytes
    // past the value are made up with those last columns of ".000", and no word may then
    // take its first byte from past its value's first column, which it would lose.
    __m512i word_sources = _mm512_add_epi8(value_lasts, Avx512Tables<Layout>::vector(kTables.from_last));
    __mmask64 made_up = 0;
    __mmask64 lost = 0;
    const WindowValues::Lacking lacking = values.lacking(real_fields<Layout>());
    if (lacking.any()) {
        const __m512i counts = _mm512_maskz_mov_epi8(lacking.four, _mm512_set1_epi8(4)) |
                               _mm512_maskz_mov_epi8(lacking.two, _mm512_set1_epi8(2)) |
                               _mm512_maskz_mov_epi8(lacking.one, _mm512_set1_epi8(1));
        const __m512i past_value =
            _mm512_add_epi8(Avx512Tables<Layout>::vector(kTables.from_last), permuted(value_lasts, counts));
        made_up = _mm512_cmpgt_epi8_mask(past_value, _mm512_setzero_si512());
        word_sources = _mm512_add_epi8(value_lasts, past_value);
        lost = _mm512_mask_cmpgt_epi8_mask(kTables.first_bytes, word_sources, value_firsts);
    }
    __m512i words = permuted(word_sources, window);
    // Blanks where a byte's column lies before its value's first, the text's included.
    const std::uint64_t before_value = _mm512_cmplt_epi8_mask(word_sources, value_firsts) & ~made_up;
    words = _mm512_mask_mov_epi8(words, before_value, _mm512_set1_epi8(' '));
    words = _mm512_mask_mov_epi8(words, made_up, Avx512Tables<Layout>::vector(kTables.made_up));
    const __mmask64 misspelled = _kor_mask64(misspelled_columns<Layout>(words), lost);
    const __mmask8 negative_zeros = _mm512_cmpeq_epi64_mask(words, _mm512_loadu_si512(kNegativeZeros.words));  // [G11]
    if (_kortestz_mask64_u8(misspelled, misspelled) == 0 || negative_zeros != 0) return false;
    // [G12]
    if (targets[0].group_is_record) {
        char* record = static_cast<char*>(targets[0].place) - offset_of(Layout, 0);
        _mm512_mask_storeu_epi8(record, kTables.record_covered,
                                permuted(Avx512Tables<Layout>::vector(kTables.record_sources), words));
    } else {
        alignas(64) std::uint64_t stored[8];
        _mm512_store_si512(stored, words);
        store_words<Layout>(stored, targets, std::make_index_sequence<8>{});
    }
    length = static_cast<unsigned>(group_end);
    return true;
}

template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET)]] inline bool take_avx512_or_portable_group(
    const char* text, const char* end, const FreeTarget* targets, unsigned& length) {
    return take_avx512_group<Layout>(text, end, targets, length) ||
           take_portable_group<Layout>(text, end, targets, length);
}

template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET), gnu::flatten]] std::size_t take_avx512_record(
    std::string_view record, std::span<const FreeTarget> targets) {
    return take_record_as_written<Layout, is_avx512_record_as_written<Layout>>(record, targets);
}

template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET), gnu::flatten]] std::size_t take_avx512_record_run(
    std::string_view held, std::span<const FreeTarget> targets, std::size_t& bytes, bool leave_last) {
    return take_record_run_as_written<Layout, is_avx512_line_as_written<Layout>>(held, targets, bytes, leave_last);
}

template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET), gnu::flatten]] std::size_t take_avx512_values(
    const char*& text, const char* end, std::span<const FreeTarget> targets) {
    return take_values_as_written<Layout, take_avx512_or_portable_group<Layout>, is_avx512_record_as_written<Layout>>(
        text, end, targets);
}

template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET), gnu::flatten]] std::size_t take_avx512_group_lines(
    std::string_view held, std::span<const FreeTarget> targets, std::size_t& lines, std::size_t& bytes) {
    return take_group_lines_as_written<Layout, take_avx512_or_portable_group<Layout>,
                                       is_avx512_record_as_written<Layout>>(held, targets, lines, bytes);
}

template <const RecordLayout& Layout>
[[gnu::target(KORVALEN_AVX512_TARGET), gnu::flatten]] std::size_t take_avx512_records_in_line(
    const char*& text, const char* end, std::span<const FreeTarget> targets, HeldRecords& held) {
    return take_records_in_line_as_written<Layout, is_avx512_record_as_written<Layout>>(text, end, targets, held);
}

}  // namespace korvalen::as_written

#undef KORVALEN_AVX512_TARGET

#endif
