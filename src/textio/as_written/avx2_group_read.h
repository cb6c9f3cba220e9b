#pragma once
// The avx2 read set, on machines with 32-column vectors. The eight values of a group are
// right-justified into their eight words together, two vectors of four words, and checked
// against the columns their fields write with a table lookup that sorts 32 characters into
// classes at once; a whole record is checked by the ranges of its columns and its
// neighbours' characters (avx2_record_check.h). A group these reads do not take (a value
// too long for its word, a value spelled some other way) is left to the portable set's
// group read, which takes each value apart.
//
// The rule table: each rule of the portable read (portable_read.h, with the spelling rules
// of written_fields.h) and, for each read set, the identifiers (functions, types, members
// and locals) that apply it. It maps rules to names, not to lines; the rule's tag marks
// the code at those names. The avx512 set's group read is in avx512_group_read.h, its check
// of a whole record in avx512_record_check.h.
//
//   [G1] blanks and the record's end part the values; the window's last column only ends
//        the value before it
//        portable  take_portable_group: separators, values
//        avx2      WindowValues: separators, values
//        avx512    WindowValues
//   [G2] eight values end in the window
//        portable  at_least(ends, 8)
//        avx2      WindowValues::group_end: eighth_end, by _pdep_u64
//        avx512    WindowValues::group_end
//   [G3] each value right-justified in a word of eight columns
//        portable  take_word: right_justified
//        avx2      words_ending_at, bytes_before_values
//        avx512    word_sources; before_value, the bytes whose source lies before the value
//   [G4] no value longer than its word
//        portable  too_long (blanks above 7)
//        avx2      WindowValues::group_end: nine_long
//        avx512    WindowValues::group_end
//   [G5] an `Iw` value no longer than its field
//        portable  too_long (+ width - 8)
//        avx2      misspelled_bytes: the word's blank columns before the field, as [G8]
//        avx512    misspelled_columns, as [G8]
//   [G6] a real with fewer than three decimals takes zeros after them, and one without a
//        point ".000" after its digits ("89.7" as "89.700", "9999" as "9999.000"), moved as
//        many columns towards its word's start; the value so made up still fits its word
//        portable  take_word's real branches: point, missing, kPointAndZeros; too_long
//        avx2      WindowValues: from_point, lacking, lacking_bytes; word_shifts;
//                  make_up_decimals: made_up, lost
//        avx512    WindowValues::lacking; counts, past_value, made_up, lost
//   [G7] the last value ends before a separator
//        portable  separators >> group_end
//        avx2      WindowValues::group_end: separators >> end
//        avx512    WindowValues::group_end
//   [G8] each column holds a class its field allows there: blank, point, digit, or in a
//        whole part blank, minus or digit
//        portable  misspelled_word (portable_check.h): its terms of a column's one
//                  character, of a digit and of a lead
//        avx2      misspelled_bytes: allowed; a record's (avx2_record_check.h): lowest,
//                  above_lowest, not_in_lead
//        avx512    misspelled_columns: not_allowed
//   [G9] in a whole part a digit or a minus comes only before a digit
//        portable  misspelled_word: not_digit >> 8, the lead's next column
//        avx2      misspelled_bytes: before_a_digit, digit_next; a record's no_digit_next
//        avx512    misspelled_columns: leading, no_digit_next
//   [G10] a zero with no digit before it in its field is a leading zero
//        portable  misspelled_word: its zero term
//        avx2      misspelled_bytes: after_a_digit, digit_before; a record's leading_zero
//        avx512    misspelled_columns: leading_zero, no_digit_before
//   [G11] no minus before a zero value: "-0" or "-0.000"
//        portable  is_negative_zero, in each field's word
//        avx2      NegativeZeroWords, in are_words_as_written; a record's has_negative_zero_run,
//                  given negative_zero_signs
//        avx512    NegativeZeroWords
//   [G12] the words stored at their targets, a record's from its last word on
//        portable  store_words
//        avx2      store_avx2_words
//        avx512    record_sources, the bytes a record takes from the words; store_words for
//                  fields apart
//   [R1] a whole record: [G8] to [G11] over its columns
//        portable  is_portable_record_as_written: is_record_as_written_in_words, each
//                  field in its word, the blanks no field's word holds by misspelled_rest
//        avx2      is_avx2_record_as_written
//        avx512    is_avx512_record_as_written: the same rules in one vector, as masks
//   [R2] a run of whole records, each ended by CR LF, copied as one span
//        portable  take_portable_record_run: is_portable_line_as_written, the line end
//                  by misspelled_rest
//        avx2      take_avx2_record_run: is_avx2_line_as_written
//        avx512    take_avx512_record_run: is_avx512_line_as_written
//   [R3] a group whose text is its record as written, laid end to end with others
//        portable  take_portable_values: is_portable_record_as_written on the window
//        avx2      take_avx2_values: is_avx2_record_as_written on the window
//        avx512    take_avx512_values: is_avx512_record_as_written on the window
//        all sets  take_portable_records_in_line, take_avx2_records_in_line,
//                  take_avx512_records_in_line: the same checks, a run that fills every
//                  target only checked and left held
//
//   [R4] a run of lines of one group each, ended by LF or CR LF, each group as [R3] and the
//        group read take it
//        portable  take_portable_group_lines: take_portable_values' takes on each line
//        avx2      take_avx2_group_lines: take_avx2_values' takes on each line
//        avx512    take_avx512_group_lines: take_avx512_values' takes on each line
//
// [R2] to [R4] are one code for every set, in shared_takes.h (take_record_run_as_written;
// take_values_as_written: take_record_at_window, then take_records_end_to_end for the
// records that follow it; take_records_in_line_as_written: the check of each record, the
// column after it looked at for the last; take_group_lines_as_written: take_values_as_written on each line), given the check
// of a line or of a record, and the group read, that the set uses.
//
// [G2], [G4] and [G6] take other steps in the vector reads than in the portable read: the
// eighth end deposited at once, runs of shifts, and each real's point found from the window's
// points at once, where the portable read counts and looks per value; the outcome is the
// same, and the tests compare every set with the value-by-value read on every spelling they
// generate, and each vector set's group read with the portable one group by group.

#include "textio/as_written/column_classes.h"

#if defined(KORVALEN_AVX2_COLUMNS)

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "textio/record_layout.h"
#include "textio/free_format.h"
#include "textio/as_written/shared_takes.h"
#include "textio/as_written/portable_read.h"
#include "textio/record_reader.h"
#include "textio/text_words.h"
#include "textio/as_written/avx2_record_check.h"
#include "textio/as_written/written_fields.h"

namespace korvalen::as_written {

// The classes of a character as the bits of a byte: a character is in a class when the
// tables of its low and of its high four bits both have the class's bit. The digits' bit
// is the byte's highest, so that a vector's byte mask gives the digits; shifted by one and
// by two, it gives the minus signs and the zeros.
enum CharacterClass : std::uint8_t { kDigit = 0x80, kMinus = 0x40, kZero = 0x20, kBlank = 0x10, kPoint = 0x08 };

// 32 bytes, all `byte`. Loaded from memory, a vector of them takes no instructions to make.
struct RepeatedByte {
    alignas(32) std::uint8_t bytes[32];

    constexpr explicit RepeatedByte(std::uint8_t byte) : bytes{} {
        for (std::uint8_t& each : bytes) each = byte;
    }
    [[gnu::target("avx2")]] __m256i vector() const {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
    }
};

// A constant built inside the reads would be built afresh in every pass of their loops; one
// defined apart (avx2_group_read.cpp) is taken from memory as an operand instead.
extern const RepeatedByte kBlanks;
extern const RepeatedByte kPoints;
extern const RepeatedByte kLowFourBits;

// The classes the characters of 64 columns may have where they are spelled as `Columns`
// says the program writes them, column by column; the order of digits, minus and zeros
// within a whole part is checked apart.
template <const WrittenColumns& Columns>
struct AllowedClasses {
    alignas(32) std::uint8_t allowed[64];

    constexpr AllowedClasses() : allowed{} {
        for (std::size_t i = 0; i < 64; ++i) {
            auto in = [&](std::uint64_t columns) { return ((columns >> i) & 1) != 0; };
            if (in(Columns.blank)) allowed[i] = kBlank;
            if (in(Columns.point)) allowed[i] = kPoint;
            if (in(Columns.digit)) allowed[i] = kDigit;
            if (in(Columns.lead)) allowed[i] = kBlank | kMinus | kDigit;
        }
    }
};

// The classes of the characters of each low and each high four bits, twice over, as the
// vector lookup takes them: one table for each half of a vector.
struct ClassTables {
    alignas(32) std::uint8_t by_low[32];
    alignas(32) std::uint8_t by_high[32];

    constexpr ClassTables() : by_low{}, by_high{} {
        for (std::size_t half = 0; half < 32; half += 16) {
            by_low[half] = kBlank | kZero | kDigit;  // ' ' and '0'
            for (std::size_t digit = 1; digit <= 9; ++digit) by_low[half + digit] = kDigit;
            by_low[half + 0xD] = kMinus;
            by_low[half + 0xE] = kPoint;
            by_high[half + 0x2] = kBlank | kMinus | kPoint;
            by_high[half + 0x3] = kZero | kDigit;
        }
    }
};

// The classes of 32 characters.
[[gnu::target("avx2")]] inline __m256i classes_of(__m256i characters) {
    static constexpr ClassTables kTables;
    const __m256i low_bits = kLowFourBits.vector();
    const __m256i low = characters & low_bits;
    const __m256i high = _mm256_srli_epi16(characters, 4) & low_bits;
    return _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(kTables.by_low)), low) &
           _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(kTables.by_high)), high);
}

// One bit for each of the 32 bytes, from its highest bit, as columns 32 * half on.
[[gnu::target("avx2")]] inline std::uint64_t byte_bits(__m256i bytes, std::size_t half) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes))) << (32 * half);
}

// Columns 32 * half on of 64 `columns`, which are aligned to 32 bytes.
[[gnu::target("avx2")]] inline __m256i half_of(const std::uint8_t* columns, std::size_t half) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(columns + 32 * half));
}

// The same rules for the 64 columns of eight words, each of them a field's columns at the
// end of the word and blanks before them, as the classes a column may have and those that
// may only come before or after a digit in the same word.
template <const WrittenColumns& Columns>
struct WordRules : AllowedClasses<Columns> {
    alignas(32) std::uint8_t before_a_digit[64];  // a whole part's digits and minus
    alignas(32) std::uint8_t after_a_digit[64];   // a zero in a whole part: not a leading one

    constexpr WordRules() : before_a_digit{}, after_a_digit{} {
        for (std::size_t i = 0; i < 64; ++i) {
            if (((Columns.lead >> i) & 1) == 0) continue;
            before_a_digit[i] = kDigit | kMinus;
            after_a_digit[i] = kZero;
        }
    }
};

// What the word rules need of the columns around a whole part: a lead column's next column
// is in its word, and a field starts a word or follows a blank, so the column before it
// never holds a digit.
constexpr bool has_word_fields(const WrittenColumns& columns) {
    constexpr std::uint64_t kFirstColumns = 0x0101010101010101;
    constexpr std::uint64_t kLastColumns = kFirstColumns << 7;
    return (columns.lead & kLastColumns) == 0 && (columns.field_start & ~kFirstColumns & ~(columns.blank << 1)) == 0;
}

// Bytes other than zero where the 32 columns of `words`, columns 32 * half on of eight
// words, break the word rules.
template <const WrittenColumns& Columns>
[[gnu::target("avx2")]] inline __m256i misspelled_bytes(__m256i words, std::size_t half) {
    static_assert(has_word_fields(Columns), "the fields of the words are right-justified in them");
    static constexpr WordRules<Columns> kRules;
    const __m256i classes = classes_of(words);
    const __m256i zero = _mm256_setzero_si256();
    // The digits' class is a byte's highest bit: bytes below zero are digits.
    const __m256i digit_next = _mm256_cmpgt_epi8(zero, _mm256_srli_epi64(classes, 8));
    const __m256i digit_before = _mm256_cmpgt_epi8(zero, _mm256_slli_epi64(classes, 8));
    return _mm256_cmpeq_epi8(classes & half_of(kRules.allowed, half), zero) |                    // [G8], [G5]
           _mm256_andnot_si256(digit_next, classes & half_of(kRules.before_a_digit, half)) |    // [G9]
           _mm256_andnot_si256(digit_before, classes & half_of(kRules.after_a_digit, half));  // [G10]
}

// [G11] Each word of a group of `Layout` as it reads when its value is a zero with a minus,
// "-0" or "-0.000", which the program writes without the sign.
template <const RecordLayout& Layout>
struct NegativeZeroWords {
    alignas(32) std::uint64_t words[8];

    constexpr NegativeZeroWords() : words{} {
        for (std::size_t i = 0; i < 8; ++i) {
            const char* word = Layout.steps[i].op == LayoutOp::integer ? "      -0" : "  -0.000";
            for (std::size_t column = 0; column < 8; ++column) {
                words[i] |= std::uint64_t{static_cast<unsigned char>(word[column])} << (8 * column);
            }
        }
    }
};

// Whether the eight words of a group, `low` and `high`, are spelled as the fields of
// `Layout` write them, each right-justified in its word.
template <const RecordLayout& Layout>
[[gnu::target("avx2")]] inline bool are_words_as_written(__m256i low, __m256i high) {
    static constexpr WrittenColumns kColumns = word_columns<Layout>();
    static constexpr NegativeZeroWords<Layout> kNegativeZeros;
    const __m256i wrong =
        misspelled_bytes<kColumns>(low, 0) | misspelled_bytes<kColumns>(high, 1) |
        _mm256_cmpeq_epi64(low, _mm256_load_si256(reinterpret_cast<const __m256i*>(kNegativeZeros.words))) |
        _mm256_cmpeq_epi64(high, _mm256_load_si256(reinterpret_cast<const __m256i*>(kNegativeZeros.words + 4)));
    return _mm256_testz_si256(wrong, wrong) != 0;
}

// The eight columns from `columns` on in every word of a vector: a load alone.
[[gnu::target("avx2")]] inline __m256i word_in_every_word(const char* columns) {
    std::uint64_t word;
    std::memcpy(&word, columns, sizeof word);
    return _mm256_set1_epi64x(static_cast<long long>(word));
}

// Four words of eight columns, word k the eight that end with the value ending at column
// `last[k]` of `text`, as they stand in the text: each loaded into every word of a vector and
// the four blended into one, which keeps the loads off the unit that moves bytes between
// words.
[[gnu::target("avx2")]] inline __m256i words_ending_at(const char* text, const std::uint64_t* last) {
    return _mm256_blend_epi32(
        _mm256_blend_epi32(word_in_every_word(text + last[0] - 7), word_in_every_word(text + last[1] - 7), 0x0C),
        _mm256_blend_epi32(word_in_every_word(text + last[2] - 7), word_in_every_word(text + last[3] - 7), 0xC0),
        0xF0);
}

// [G3] The bytes of four words before their values: set in a word's blanks and in the
// columns before the text, that byte's highest is the blank before the word's value. With
// each word's bytes reversed, those bytes are the lowest set one and all above it, which a
// word or'ed with its negation has set.
[[gnu::target("avx2")]] inline __m256i bytes_before_values(__m256i blanks_before) {
    const __m256i reversed_bytes = _mm256_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7,
                                                   8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i reversed = _mm256_shuffle_epi8(blanks_before, reversed_bytes);
    const __m256i filled = reversed | _mm256_sub_epi64(_mm256_setzero_si256(), reversed);
    return _mm256_shuffle_epi8(filled, reversed_bytes);
}

// [G6] Four words, each of a value whose text lacks `shifts` / 8 columns of its field's
// spelling (a real's missing decimals and point), moved that many columns towards the
// word's start, with those last columns of ".000" after it. Returns bytes other than zero
// where a word would lose a column of its value so: `before_value` (bytes_before_values)
// must cover the columns moved out.
[[gnu::target("avx2")]] inline __m256i make_up_decimals(__m256i& words, __m256i before_value, __m256i shifts) {
    const __m256i ones = _mm256_set1_epi64x(-1);
    const __m256i made_up = _mm256_andnot_si256(_mm256_srlv_epi64(ones, shifts), ones);
    words = _mm256_srlv_epi64(words, shifts) | (made_up & _mm256_set1_epi64x(static_cast<long long>(kPointAndZeros)));
    return _mm256_andnot_si256(before_value | _mm256_sllv_epi64(ones, shifts), ones);
}

// The shifts of four words in bits, as make_up_decimals takes them, from their counts of
// columns in the low four bytes of `counts`.
[[gnu::target("avx2")]] inline __m256i word_shifts(std::uint64_t counts) {
    return _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(static_cast<int>(counts << 3)));
}

// Word `Index` of the group's words, the four of `low` and the four of `high`.
template <std::size_t Index>
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t vector_word(__m256i low, __m256i high) {
    const __m256i four = Index < 4 ? low : high;
    const __m128i two = (Index & 2) == 0 ? _mm256_castsi256_si128(four) : _mm256_extracti128_si256(four, 1);
    return static_cast<std::uint64_t>(_mm_extract_epi64(two, Index & 1));
}

// [G12] The words at their targets as store_words stores them, straight from the vectors.
template <const RecordLayout& Layout, std::size_t... Index>
[[gnu::target("avx2")]] inline void store_avx2_words(__m256i low, __m256i high, const FreeTarget* targets,
                                                     std::index_sequence<Index...>) {
    if (targets[0].group_is_record) {
        char* record = static_cast<char*>(targets[0].place) - offset_of(Layout, 0);
        (store_word_in_record<Layout, sizeof...(Index) - 1 - Index>(
             vector_word<sizeof...(Index) - 1 - Index>(low, high), record),
         ...);
        return;
    }
    (store_word<Layout, Index>(vector_word<Index>(low, high), targets[Index]), ...);
}

// The values of a window, from the columns that hold blanks and points and the characters
// left in the record, and whether the first eight make a group the vector reads take.
struct WindowValues {
    std::uint64_t separators;
    std::uint64_t values;
    std::uint64_t value_ends;
    // Each value's point and the columns after it: a run of ones in `values` carries the
    // one added at its point up to the column past its end, clearing those on its way.
    std::uint64_t from_point;

    // [G1] As in take_portable_group: blanks and the record's end part the values.
    [[gnu::always_inline]] WindowValues(std::uint64_t blanks, std::uint64_t points, std::size_t left)
        : separators(blanks | ~columns_below(left)),
          values(~separators & columns_below(kWindow - 1)),
          value_ends(values & ~(values >> 1)),
          from_point(values & ~(values + (points & values))) {}

    // The column after the last of the first eight values, or 0 when the group is left to
    // take_portable_group.
    [[gnu::target("bmi,bmi2"), gnu::always_inline]] std::uint64_t group_end() const {
        // [G2] The eighth value's end, deposited from the value ends at once.
        const std::uint64_t eighth_end = _pdep_u64(std::uint64_t{1} << 7, value_ends);
        if (eighth_end == 0) return 0;  // fewer than eight values end in the window
        const std::uint64_t end = _tzcnt_u64(eighth_end) + 1;
        // [G7] The last value ends before a separator, and [G4] none is longer than a word: a
        // run of nine value columns would leave a word without the blank before its value.
        const std::uint64_t two_long = values & (values >> 1);
        const std::uint64_t nine_long = two_long & (two_long >> 2) & (two_long >> 4) & (two_long >> 6) & (values >> 8);
        if (((separators >> end) & 1) == 0 || (nine_long & columns_below(end)) != 0) return 0;
        return end;
    }

    // [G6] The columns that end the reals among the first eight values that `reals` marks
    // (bit k for value k), by how many columns each real's text lacks: 4 without a point,
    // else 3 less its decimals, none from three decimals on, as the sum of a 4, a 2 and a 1.
    // The runs of `from_point` that end the reals tell: one column long at a point that ends
    // its value, four from three decimals on.
    struct Lacking {
        std::uint64_t four;
        std::uint64_t two;
        std::uint64_t one;
        bool any() const { return (four | two | one) != 0; }
    };
    [[gnu::target("bmi,bmi2"), gnu::always_inline]] Lacking lacking(std::uint64_t reals) const {
        const std::uint64_t real_ends = _pdep_u64(reals, value_ends);
        const std::uint64_t two = from_point & (from_point << 1);
        const std::uint64_t three = two & (from_point << 2);
        const std::uint64_t four = three & (from_point << 3);
        return {real_ends & ~from_point, real_ends & from_point & ~three,
                real_ends & ((from_point & ~two) | (three & ~four))};
    }

    // The same counts, one byte for each of the first eight values.
    [[gnu::target("bmi,bmi2"), gnu::always_inline]] std::uint64_t lacking_bytes(const Lacking& columns) const {
        constexpr std::uint64_t kEachByte = text_words::kEachByte;
        return _pdep_u64(_pext_u64(columns.four, value_ends), kEachByte * 4) |
               _pdep_u64(_pext_u64(columns.two, value_ends), kEachByte * 2) |
               _pdep_u64(_pext_u64(columns.one, value_ends), kEachByte);
    }
};

// The real fields of a group of `Layout`, bit k for field k.
template <const RecordLayout& Layout>
constexpr std::uint64_t real_fields() {
    std::uint64_t reals = 0;
    for (std::size_t k = 0; k < Layout.size; ++k) {
        if (Layout.steps[k].op == LayoutOp::real) reals |= std::uint64_t{1} << k;
    }
    return reals;
}

// take_portable_group for a group of eight values, with the words made and checked in
// vectors; false for a group it leaves to take_portable_group.
template <const RecordLayout& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] inline bool take_avx2_group(const char* text, const char* end,
                                                                    const FreeTarget* targets, unsigned& length) {
    static_assert(has_written_fields<Layout>(), "the fields are Iw fields of up to 8 columns and F8.3 fields");
    static_assert(Layout.size == 8, "a group of eight values fills two vectors of four words");
    static_assert(RecordReader::kReadableBeforeRecord >= 7, "a word may start up to 7 columns before the text");
    const std::size_t left = static_cast<std::size_t>(end - text);
    const __m256i first_half = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    const __m256i second_half = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32));
    const std::uint64_t blanks = byte_bits(_mm256_cmpeq_epi8(first_half, kBlanks.vector()), 0) |
                                 byte_bits(_mm256_cmpeq_epi8(second_half, kBlanks.vector()), 1);
    const std::uint64_t points = byte_bits(_mm256_cmpeq_epi8(first_half, kPoints.vector()), 0) |
                                 byte_bits(_mm256_cmpeq_epi8(second_half, kPoints.vector()), 1);
    const WindowValues window(blanks, points, left);
    const std::uint64_t group_end = window.group_end();
    if (group_end == 0) return false;
    // [G3] The words, right-justified: the blanks before each value, and those of the first
    // word before the text, found without a branch: the first value fits its word, so
    // last[0] is 7 at most.
    std::uint64_t last[8];
    std::uint64_t ends = window.value_ends;
    for (std::size_t k = 0; k < 8; ++k) {
        last[k] = _tzcnt_u64(ends);
        ends = _blsr_u64(ends);
    }
    __m256i low = words_ending_at(text, last);
    __m256i high = words_ending_at(text, last + 4);
    const std::uint64_t before_text = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(8 * (7 - last[0])));
    const __m256i low_before = bytes_before_values(
        _mm256_cmpeq_epi8(low, kBlanks.vector()) | _mm256_set_epi64x(0, 0, 0, static_cast<long long>(before_text)));
    const __m256i high_before = bytes_before_values(_mm256_cmpeq_epi8(high, kBlanks.vector()));
    low = _mm256_blendv_epi8(low, kBlanks.vector(), low_before);
    high = _mm256_blendv_epi8(high, kBlanks.vector(), high_before);
    const WindowValues::Lacking lacking = window.lacking(real_fields<Layout>());
    if (lacking.any()) {  // [G6]
        const std::uint64_t missing = window.lacking_bytes(lacking);
        const __m256i lost = make_up_decimals(low, low_before, word_shifts(missing)) |
                             make_up_decimals(high, high_before, word_shifts(missing >> 32));
        if (_mm256_testz_si256(lost, lost) == 0) return false;
    }
    if (!are_words_as_written<Layout>(low, high)) return false;                     // [G5], [G8] to [G11]
    store_avx2_words<Layout>(low, high, targets, std::make_index_sequence<8>{});  // [G12]
    length = static_cast<unsigned>(group_end);
    return true;
}

// The same takes on machines with 32-column vectors: each group in vectors, or as
// take_portable_group takes it when the vectors leave it, everything inlined into them.
template <const RecordLayout& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] inline bool take_avx2_or_portable_group(
    const char* text, const char* end, const FreeTarget* targets, unsigned& length) {
    return take_avx2_group<Layout>(text, end, targets, length) ||
           take_portable_group<Layout>(text, end, targets, length);
}

template <const RecordLayout& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] std::size_t take_avx2_record(
    std::string_view record, std::span<const FreeTarget> targets) {
    return take_record_as_written<Layout, is_avx2_record_as_written<Layout>>(record, targets);
}

template <const RecordLayout& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] std::size_t take_avx2_record_run(
    std::string_view held, std::span<const FreeTarget> targets, std::size_t& bytes, bool leave_last) {
    return take_record_run_as_written<Layout, is_avx2_line_as_written<Layout>>(held, targets, bytes, leave_last);
}

template <const RecordLayout& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] std::size_t take_avx2_values(
    const char*& text, const char* end, std::span<const FreeTarget> targets) {
    return take_values_as_written<Layout, take_avx2_or_portable_group<Layout>, is_avx2_record_as_written<Layout>>(
        text, end, targets);
}

template <const RecordLayout& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] std::size_t take_avx2_group_lines(
    std::string_view held, std::span<const FreeTarget> targets, std::size_t& lines, std::size_t& bytes) {
    return take_group_lines_as_written<Layout, take_avx2_or_portable_group<Layout>, is_avx2_record_as_written<Layout>>(
        held, targets, lines, bytes);
}

template <const RecordLayout& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] std::size_t take_avx2_records_in_line(
    const char*& text, const char* end, std::span<const FreeTarget> targets, HeldRecords& held) {
    return take_records_in_line_as_written<Layout, is_avx2_record_as_written<Layout>>(text, end, targets, held);
}

}  // namespace korvalen::as_written

#endif
