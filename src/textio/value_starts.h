#pragma once
// Where the values of a record start, found for a window of 64 columns at once: a value
// starts at a column that is not a blank after one that is. The blanks are found with the
// 16-column vectors every x86-64 machine has, or eight words elsewhere.

#include <cstddef>
#include <cstdint>

#include "textio/text_words.h"
#include "textio/vector_instructions.h"

namespace korvalen::value_starts {

// The columns of a window.
inline constexpr std::ptrdiff_t kWindow = 64;

// The bits of columns [0, count), count from 0 on (64 or more: every column).
inline std::uint64_t columns_below(std::ptrdiff_t count) {
    return count >= kWindow ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The blanks among the kWindow columns from `window` on, all of which must be readable.
inline std::uint64_t window_blanks(const char* window) {
#if defined(KORVALEN_SSE2_COLUMNS)
    std::uint64_t blanks = 0;
    for (std::size_t chunk = 0; chunk < 4; ++chunk) {
        const __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * chunk));
        const auto matches = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(characters, _mm_set1_epi8(' '))));
        blanks |= static_cast<std::uint64_t>(matches) << (16 * chunk);
    }
    return blanks;
#else
    // The columns that are not blanks, gathered word by word and turned over once.
    std::uint64_t others = 0;
    for (std::size_t word = 0; word < 8; ++word) {
        const std::uint64_t columns = text_words::load_word(window + 8 * word) ^ (text_words::kEachByte * ' ');
        others |= text_words::column_bits(text_words::nonzero_bytes(columns)) << (8 * word);
    }
    return ~others;
#endif
}

// The value starts among the window's columns before `count` (the columns left of the text
// held), given its blanks and whether the column before it is a blank (1) or not (0).
inline std::uint64_t starts(std::uint64_t blanks, std::uint64_t blank_before, std::ptrdiff_t count) {
    return ~blanks & (blanks << 1 | blank_before) & columns_below(count);
}

}  // namespace korvalen::value_starts
