#pragma once
// The characters of up to 64 columns of a text sorted into classes at once, one bit per
// column (bit i for column i), so that a spelling can be checked with a few operations on
// the bits instead of a branch per character, with the instructions every machine of its
// kind has (vector_instructions.h says which are built in).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/text_words.h"
#include "textio/vector_instructions.h"

namespace korvalen::as_written {

struct ColumnClasses {
    std::uint64_t blank = 0;
    std::uint64_t minus = 0;
    std::uint64_t point = 0;
    std::uint64_t digit = 0;
    std::uint64_t zero = 0;
};

// The bits of columns [0, count), count up to 64.
constexpr std::uint64_t columns_below(std::size_t count) {
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

#if defined(KORVALEN_SSE2_COLUMNS)
// Adds the classes of 16 characters as columns 16 * chunk on.
[[gnu::always_inline]] inline void add_chunk(ColumnClasses& classes, __m128i characters, std::size_t chunk) {
    auto bits = [&](__m128i matches) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches))) << (16 * chunk);
    };
    auto equal = [&](char c) { return _mm_cmpeq_epi8(characters, _mm_set1_epi8(c)); };
    // A digit less '0' is 0 to 9, unsigned; every other character is above 9.
    __m128i offset = _mm_sub_epi8(characters, _mm_set1_epi8('0'));
    classes.blank |= bits(equal(' '));
    classes.minus |= bits(equal('-'));
    classes.point |= bits(equal('.'));
    classes.digit |= bits(_mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset));
    classes.zero |= bits(equal('0'));
}
#endif

// Adds the classes of 64 characters, a word of eight columns at a time.
inline void add_characters(ColumnClasses& classes, const char* text) {
    using namespace text_words;
    for (std::size_t word_index = 0; word_index < 8; ++word_index) {
        const std::uint64_t word = load_word(text + 8 * word_index);
        const std::size_t shift = 8 * word_index;
        classes.blank |= column_bits(columns_holding(word, ' ')) << shift;
        classes.minus |= column_bits(columns_holding(word, '-')) << shift;
        classes.point |= column_bits(columns_holding(word, '.')) << shift;
        classes.digit |= column_bits(~not_digit_marks(digit_values(word)) & kHighBits) << shift;
        classes.zero |= column_bits(columns_holding(word, '0')) << shift;
    }
}

inline void keep_columns_below(ColumnClasses& classes, std::size_t length) {
    std::uint64_t kept = columns_below(length);
    classes.blank &= kept;
    classes.minus &= kept;
    classes.point &= kept;
    classes.digit &= kept;
    classes.zero &= kept;
}

// Column classes with the instructions every machine of its kind has: SSE2 on x86-64,
// plain code elsewhere. To keep the masks in registers for the checks that use them, every
// member is always inlined.
struct PortableColumns {
    // Whether `bits` has at least `count` of its bits set. Not every machine of its kind has
    // a bit count, so the lowest bits are cleared one by one.
    [[gnu::always_inline]] static bool at_least(std::uint64_t bits, int count) {
        for (int i = 1; i < count; ++i) bits &= bits - 1;
        return bits != 0;
    }

    // The blanks among the 64 columns from `text` on, all of which must be readable.
    [[gnu::always_inline]] std::uint64_t blanks(const char* text) const {
        std::uint64_t blanks = 0;
#if defined(KORVALEN_SSE2_COLUMNS)
        for (std::size_t chunk = 0; chunk < 4; ++chunk) {
            __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * chunk));
            unsigned matches =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(characters, _mm_set1_epi8(' '))));
            blanks |= static_cast<std::uint64_t>(matches) << (16 * chunk);
        }
#else
        for (std::size_t word_index = 0; word_index < 8; ++word_index) {
            const std::uint64_t word = text_words::load_word(text + 8 * word_index);
            blanks |= text_words::column_bits(text_words::columns_holding(word, ' ')) << (8 * word_index);
        }
#endif
        return blanks;
    }

    // The classes of the first `length` (up to 64) columns of `text`; later columns are in no
    // class. 64 characters from `text` on must be readable.
    [[gnu::always_inline]] ColumnClasses classes(const char* text, std::size_t length) const {
        ColumnClasses classes;
#if defined(KORVALEN_SSE2_COLUMNS)
        for (std::size_t chunk = 0; chunk < 4; ++chunk) {
            add_chunk(
                classes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * chunk)), chunk);
        }
#else
        add_characters(classes, text);
#endif
        keep_columns_below(classes, length);
        return classes;
    }

    // The classes of 64 columns held as eight words of eight characters each, in the order of
    // the machine's bytes: word k is columns 8k to 8k + 7. The words stay in registers.
    [[gnu::always_inline]] ColumnClasses words(const std::uint64_t (&words)[8]) const {
        ColumnClasses classes;
#if defined(KORVALEN_SSE2_COLUMNS)
        for (std::size_t chunk = 0; chunk < 4; ++chunk) {
            __m128i characters = _mm_set_epi64x(static_cast<long long>(words[2 * chunk + 1]),
                                                static_cast<long long>(words[2 * chunk]));
            add_chunk(classes, characters, chunk);
        }
#else
        char text[64];
        std::memcpy(text, words, sizeof text);
        add_characters(classes, text);
#endif
        return classes;
    }
};

}  // namespace korvalen::as_written
