#pragma once
// Eight columns of text as one 64-bit word, the first column in the lowest byte whatever the
// byte order of the machine: blanks passed over and digits gathered eight at a time, on every
// processor. A word may be loaded wherever the text goes on for eight more readable columns;
// what lies past the text's end only ever ends a run of blanks or digits early, never late,
// as long as the character at the end is neither a blank nor a digit.

#include <bit>
#include <cstdint>
#include <cstring>

namespace korvalen::text_words {

inline std::uint64_t load_word(const char* text) {
    std::uint64_t word;
    std::memcpy(&word, text, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = kEachByte * 0x80;
inline constexpr std::uint64_t kColumnBits = 0xFF;  // the first column's bits

// The high bit of every byte of `word` that is not zero.
inline std::uint64_t nonzero_bytes(std::uint64_t word) {
    return (((word & ~kHighBits) + ~kHighBits) | word) & kHighBits;
}

// The high bit of every column of `word` that holds `c`.
inline std::uint64_t columns_holding(std::uint64_t word, char c) {
    return ~nonzero_bytes(word ^ (kEachByte * static_cast<unsigned char>(c))) & kHighBits;
}

// The columns whose high bit `marks` sets (and no other bit) as the eight bits of a byte, bit
// i for column i: one multiplication moves the high bit of column i, bit 8i + 7, to bit
// 56 + i by a shift of 49 - 7i, and every other shift lands it below bit 56 or past bit 63,
// no two on one bit, so that nothing carries into the byte.
inline std::uint64_t column_bits(std::uint64_t marks) {
    constexpr std::uint64_t kGather = std::uint64_t{1} << 49 | std::uint64_t{1} << 42 | std::uint64_t{1} << 35 |
                                      std::uint64_t{1} << 28 | std::uint64_t{1} << 21 | std::uint64_t{1} << 14 |
                                      std::uint64_t{1} << 7 | 1;
    return (marks * kGather) >> 56;
}

// How many columns come before the first one whose high bit `marks` sets: 8 when none.
inline unsigned columns_before(std::uint64_t marks) {
    return marks == 0 ? 8 : static_cast<unsigned>(std::countr_zero(marks)) / 8;
}

// The blanks the word starts with, 0 to 8.
inline unsigned leading_blanks(std::uint64_t word) { return columns_before(nonzero_bytes(word ^ (kEachByte * ' '))); }

// A word's columns with each digit's character turned into its value 0 to 9; a column that
// is not a digit becomes a byte of 10 or more.
inline std::uint64_t digit_values(std::uint64_t word) { return word ^ (kEachByte * '0'); }

// The high bit of every column of `values` (from digit_values) that is not a digit.
inline std::uint64_t not_digit_marks(std::uint64_t values) {
    // A byte of 10 or more gains its high bit from adding 0x76 to its low seven bits.
    return (((values & ~kHighBits) + kEachByte * 0x76) | values) & kHighBits;
}

// The digits that `values` (from digit_values) starts with, 0 to 8.
inline unsigned leading_digits(std::uint64_t values) { return columns_before(not_digit_marks(values)); }

// The number that the first `count` digits of `values` spell, `count` from 0 to 8: the digits
// are moved to the word's last columns, so the leading ones are zeros, then joined in pairs,
// in fours and in eights by three multiplications. No digits make 0, without a branch: the
// move is made in two halves, so that no shift is by the word's whole width.
inline std::uint32_t digits_number(std::uint64_t values, unsigned count) {
    const unsigned half_move = 4 * (8 - count);
    std::uint64_t digits = (values << half_move) << half_move;
    digits = digits * 10 + (digits >> 8);
    digits = (((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
              (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
             32;
    return static_cast<std::uint32_t>(digits);
}

// Powers of ten up to the 19th, the most digits that a 64-bit integer always holds.
inline constexpr std::uint64_t kPowersOfTen[] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000,
                                                 100000000000000000,
                                                 1000000000000000000,
                                                 10000000000000000000ULL};

}  // namespace korvalen::text_words
