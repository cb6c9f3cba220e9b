#pragma once
// Where the eight values of a group start and end, found from the blanks of the 128 columns
// from the group's first value on: a value starts at a column that is not a blank after one
// that is, and ends at the next blank. Columns past the text held count as blanks, so the
// last value of a record ends at its end. The group reads of other writers' spellings take
// a group only where all eight values lie within those columns, each of at most
// kLongestValue columns.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "textio/free_format.h"
#include "textio/value_starts.h"

namespace korvalen::station_group {

inline constexpr unsigned kValues = 8;
// A value fills at most this many columns of a 16-column lane, so that the lane always holds
// the column after it.
inline constexpr unsigned kLongestValue = 15;

struct GroupSpans {
    std::uint32_t start[kValues];   // from the group's first column
    std::uint32_t length[kValues];
    std::uint32_t end = 0;          // the column after the last value
};

// The blanks of the window at `window`, `left` columns of text held from it on, those past
// the text counted as blanks.
inline std::uint64_t held_blanks(const char* window, std::ptrdiff_t left) {
    if (left <= 0) return ~std::uint64_t{0};
    return value_starts::window_blanks(window) | ~value_starts::columns_below(left);
}

// The 128 bits of two words, taken from the lowest up.
struct BitsInOrder {
    std::uint64_t low;
    std::uint64_t high;

    // The column of the lowest bit left, which is then cleared: without a branch, so that
    // where the values cross from one word to the next costs no guess.
    std::uint32_t next() {
        const bool in_low = low != 0;
        const std::uint64_t bits = in_low ? low : high;
        const auto column = static_cast<std::uint32_t>(std::countr_zero(bits)) + (in_low ? 0U : 64U);
        const std::uint64_t rest = bits & (bits - 1);
        low = in_low ? rest : low;
        high = in_low ? high : rest;
        return column;
    }
};

// The spans of the eight values from `text` on, a value's first column, up to `end`, the end
// of the text held; false where fewer than eight values end within 128 columns or one is
// longer than kLongestValue. Sixty-four columns past `end` must be readable.
inline bool find_group_spans(const char* text, const char* end, GroupSpans& spans) {
    const std::ptrdiff_t left = end - text;
    const std::uint64_t blanks_low = held_blanks(text, left);
    const std::uint64_t blanks_high = held_blanks(text + value_starts::kWindow, left - value_starts::kWindow);
    // `text` starts a value: the column before it counts as a blank.
    const std::uint64_t starts_low = ~blanks_low & (blanks_low << 1 | 1);
    const std::uint64_t starts_high = ~blanks_high & (blanks_high << 1 | blanks_low >> 63);
    const std::uint64_t ends_low = blanks_low & ~(blanks_low << 1 | 1);
    const std::uint64_t ends_high = blanks_high & ~(blanks_high << 1 | blanks_low >> 63);
    if (std::popcount(ends_low) + std::popcount(ends_high) < static_cast<int>(kValues)) return false;
    BitsInOrder starts{starts_low, starts_high};
    BitsInOrder ends{ends_low, ends_high};
    unsigned longest = 0;
    for (unsigned v = 0; v < kValues; ++v) {
        spans.start[v] = starts.next();
        const std::uint32_t value_end = ends.next();
        spans.length[v] = value_end - spans.start[v];
        longest |= spans.length[v];
        spans.end = value_end;
    }
    return longest < 16;
}

// Whether the eight targets from `targets` on are the columns of `I4` and `F8.3` fields, and
// which are reals (bit v for target v).
inline bool station_fields(const FreeTarget* targets, unsigned& reals) {
    reals = 0;
    for (unsigned v = 0; v < kValues; ++v) {
        const FreeTarget& target = targets[v];
        const bool i4 = target.kind == ValueKind::integer && target.columns == 4;
        const bool f8_3 = target.kind == ValueKind::real && target.columns == 8 && target.decimals == 3;
        if (!i4 && !f8_3) return false;
        reals |= (f8_3 ? 1U : 0U) << v;
    }
    return true;
}

}  // namespace korvalen::station_group
