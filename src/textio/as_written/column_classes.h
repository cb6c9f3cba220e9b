#pragma once
// Classes of up to 64 columns of a text as masks, one bit per column (bit i for column i),
// so that a spelling can be checked with a few operations on the bits instead of a branch
// per character; and the blanks of 64 columns, and where a line of them ends, found so, with
// the instructions every machine of its kind has (vector_instructions.h says which are built
// in).

#include <bit>
#include <cstddef>
#include <cstdint>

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

// Column masks with the instructions every machine of its kind has: SSE2 on x86-64, plain
// code elsewhere. To keep the masks in registers for the checks that use them, every member
// is always inlined.
struct PortableColumns {
    // Whether `bits` has at least `count` of its bits set. Not every machine of its kind has
    // a bit count, so the lowest bits are cleared one by one.
    [[gnu::always_inline]] static bool at_least(std::uint64_t bits, int count) {
        for (int i = 1; i < count; ++i) bits &= bits - 1;
        return bits != 0;
    }

    // Whether `bits` has exactly `count` of its bits set, in the same way.
    [[gnu::always_inline]] static bool exactly(std::uint64_t bits, int count) {
        for (int i = 1; i < count; ++i) bits &= bits - 1;
        return bits != 0 && (bits & (bits - 1)) == 0;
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

    // The columns of a line from `text` on: how many come before the first that holds a
    // character below a blank (a line end, a tab), up to 64, and the blanks among those. All
    // 64 columns must be readable.
    struct LineColumns {
        std::size_t length = 0;
        std::uint64_t blanks = 0;  // of the columns below `length`
    };
    [[gnu::always_inline]] LineColumns line_columns(const char* text) const {
        LineColumns line;
#if defined(KORVALEN_SSE2_COLUMNS)
        std::uint64_t controls = 0;
        for (std::size_t chunk = 0; chunk < 4; ++chunk) {
            __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * chunk));
            const __m128i below_blank = _mm_cmpeq_epi8(_mm_min_epu8(characters, _mm_set1_epi8(' ' - 1)), characters);
            controls |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(below_blank))) << (16 * chunk);
            line.blanks |= static_cast<std::uint64_t>(static_cast<unsigned>(
                               _mm_movemask_epi8(_mm_cmpeq_epi8(characters, _mm_set1_epi8(' ')))))
                           << (16 * chunk);
        }
        line.length = controls == 0 ? 64 : static_cast<std::size_t>(std::countr_zero(controls));
#else
        // A word at a time up to the first that holds such a character: the subtraction sets
        // the high bit of each byte below a blank whose own high bit is clear, and of later
        // ones only through its borrow, so the lowest so marked is the first.
        line.length = 64;
        for (std::size_t word_index = 0; word_index < 8; ++word_index) {
            const std::uint64_t word = text_words::load_word(text + 8 * word_index);
            line.blanks |= text_words::column_bits(text_words::columns_holding(word, ' ')) << (8 * word_index);
            const std::uint64_t controls = (word - text_words::kEachByte * ' ') & ~word & text_words::kHighBits;
            if (controls != 0) {
                line.length = 8 * word_index + text_words::columns_before(controls);
                break;
            }
        }
#endif
        return line;
    }
};

}  // namespace korvalen::as_written
