// The nearest float to up to 19 decimal digits times a power of ten, from one product of
// the digits by a 128-bit power of five. The product is exact for a power of ten of zero
// or more, and for a lower one less than the digits (in units of its last bit) below the
// true number: the float is the product's rounding unless a halfway point between floats
// lies in that gap, which leaves the number undecided.

#include <algorithm>
#include <array>
#include <bit>

#include "textio/nearest_float.h"
#include "textio/wide_product.h"

namespace korvalen {

namespace {

// The powers of ten that the product takes: 10^39 is above the largest float, and 10^-65
// times any 19 digits is below half the least subnormal (2^-150, about 7.0e-46).
constexpr int kLowestPower = -64;
constexpr int kHighestPower = 38;

// Five to a power as a 128-bit integer with its top bit set, times two to `scale`: exact for
// a power of zero or more (5^38 < 2^89), and the true value cut to 128 bits for a lower one.
struct PowerOfFive {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    int scale = 0;
};

// An unsigned integer of three 64-bit words, the highest first, for building the table.
struct Wide {
    std::uint64_t word[3] = {};

    constexpr bool bit(int i) const { return (word[2 - i / 64] >> (i % 64)) & 1; }
    constexpr int bit_length() const {
        for (int i = 0; i < 3; ++i) {
            if (word[i] != 0) return 64 * (3 - i) - std::countl_zero(word[i]);
        }
        return 0;
    }
    constexpr bool at_least(const Wide& other) const {
        for (int i = 0; i < 3; ++i) {
            if (word[i] != other.word[i]) return word[i] > other.word[i];
        }
        return true;
    }
    // This times two plus `carry_in` (below 2^191 before).
    constexpr void double_add(bool carry_in) {
        for (int i = 0; i < 2; ++i) word[i] = (word[i] << 1) | (word[i + 1] >> 63);
        word[2] = (word[2] << 1) | (carry_in ? 1 : 0);
    }
    constexpr void subtract(const Wide& other) {
        bool borrow = false;
        for (int i = 3; i-- > 0;) {
            const std::uint64_t taken = other.word[i] + (borrow ? 1 : 0);
            borrow = word[i] < taken || (borrow && taken == 0);
            word[i] -= taken;
        }
    }
    constexpr void multiply_by_five() {
        std::uint64_t carry = 0;
        for (int i = 3; i-- > 0;) {
            const std::uint64_t low = word[i] & 0xFFFFFFFF;
            const std::uint64_t high = word[i] >> 32;
            const std::uint64_t low_product = low * 5 + carry;
            const std::uint64_t high_product = high * 5 + (low_product >> 32);
            word[i] = (high_product << 32) | (low_product & 0xFFFFFFFF);
            carry = high_product >> 32;
        }
    }
};

// 5^power for a power of zero or more is 5^power shifted up to 128 bits. For a lower one it
// is 2^(127 + n) / 5^-power, cut to a whole number, where 5^-power has n bits: long division
// bit by bit, each quotient bit from the remainder doubled with the next bit of 2^(127 + n).
constexpr PowerOfFive power_of_five(int power) {
    Wide five_power;
    five_power.word[2] = 1;
    for (int i = 0; i < (power < 0 ? -power : power); ++i) five_power.multiply_by_five();
    const int bits = five_power.bit_length();
    PowerOfFive result;
    if (power >= 0) {
        for (int i = 0; i < 128; ++i) {
            const int from = i - (128 - bits);
            if (from >= 0 && five_power.bit(from)) {
                (i < 64 ? result.low : result.high) |= std::uint64_t{1} << (i % 64);
            }
        }
        result.scale = bits - 128;
        return result;
    }
    Wide remainder;
    const int numerator_bit = 127 + bits;
    for (int i = numerator_bit; i >= 0; --i) {
        remainder.double_add(i == numerator_bit);
        const bool quotient_bit = remainder.at_least(five_power);
        if (quotient_bit) remainder.subtract(five_power);
        if (quotient_bit && i < 128) (i < 64 ? result.low : result.high) |= std::uint64_t{1} << (i % 64);
    }
    result.scale = -numerator_bit;
    return result;
}

constexpr std::array<PowerOfFive, kHighestPower - kLowestPower + 1> kPowersOfFive = [] {
    std::array<PowerOfFive, kHighestPower - kLowestPower + 1> table{};
    for (int power = kLowestPower; power <= kHighestPower; ++power) {
        table[static_cast<std::size_t>(power - kLowestPower)] = power_of_five(power);
    }
    return table;
}();

constexpr const PowerOfFive& power_entry(int power) {
    return kPowersOfFive[static_cast<std::size_t>(power - kLowestPower)];
}
static_assert(power_entry(0).high == std::uint64_t{1} << 63 && power_entry(0).low == 0 && power_entry(0).scale == -127);
static_assert(power_entry(1).high == std::uint64_t{5} << 61 && power_entry(1).scale == -125);
// 1/5 = 0.001100110011... in binary.
static_assert(power_entry(-1).high == 0xCCCCCCCCCCCCCCCC && power_entry(-1).low == 0xCCCCCCCCCCCCCCCC &&
              power_entry(-1).scale == -130);
static_assert(power_entry(27).high == 0xCECB8F27F4200F3A && power_entry(27).low == 0 &&
              power_entry(27).scale == 63 - 128);  // 5^27 = 0x6765C793FA10079D, of 63 bits
static_assert(power_entry(-64).high == 0xA87FEA27A539E9A5 && power_entry(-64).low == 0x3F2398D747B36224 &&
              power_entry(-64).scale == -276);  // 5^64 has 149 bits

constexpr int kSignificandBits = 24;
constexpr int kLeastBitExponent = -149;  // of the least subnormal
constexpr std::uint32_t kHiddenBit = std::uint32_t{1} << (kSignificandBits - 1);

// The bits of the float nearest to `digits` times ten to `power`, in `bits`.
DigitsConversion round_product(std::uint64_t digits, int power, std::uint32_t& bits) {
    if (power > kHighestPower) return DigitsConversion::beyond_range;
    if (power < kLowestPower) {
        bits = 0;
        return DigitsConversion::nearest;
    }
    const PowerOfFive& five = power_entry(power);
    // The digits with their top bit set times the power of five: a 192-bit integer `top`,
    // `middle`, `bottom`, whose unit is worth two to `scale`.
    const int shift = std::countl_zero(digits);
    const std::uint64_t normal = digits << shift;
    const Product low = multiply(normal, five.low);
    const Product high = multiply(normal, five.high);
    const std::uint64_t bottom = low.low;
    const std::uint64_t middle = high.low + low.high;
    const std::uint64_t top = high.high + (middle < low.high ? 1 : 0);
    const int scale = five.scale + power - shift;

    // The number is at least 2^leading; the float's last bit is worth 2^unit, which is bit
    // `cut` of the product (from 167 for a normal float up).
    const int leading = (top >> 63 != 0 ? 191 : 190) + scale;
    const int unit = std::max(leading - (kSignificandBits - 1), kLeastBitExponent);
    const int cut = unit - scale;
    if (cut > 192) {  // below half the least subnormal
        bits = 0;
        return DigitsConversion::nearest;
    }
    // The cut lies in the top word: the units are its bits from the cut up, and half a unit
    // is one bit of it, against which the rest (its bits below the cut, then the two lower
    // words) is weighed.
    const int cut_in_top = cut - 128;
    std::uint32_t units = cut_in_top == 64 ? 0 : static_cast<std::uint32_t>(top >> cut_in_top);
    const std::uint64_t rest_top = cut_in_top == 64 ? top : top & ((std::uint64_t{1} << cut_in_top) - 1);
    const std::uint64_t half_top = std::uint64_t{1} << (cut_in_top - 1);
    // Bitwise operators on the tests: whether a number rounds up is a coin toss that no
    // branch predicts.
    const bool lower_words_zero = (middle | bottom) == 0;
    const bool top_at_half = rest_top == half_top;
    const bool at_half = top_at_half & lower_words_zero;
    const bool above_half = (rest_top > half_top) | (top_at_half & !lower_words_zero);
    if (power < 0) {
        // The cut power of five leaves the product below the number by less than `normal`:
        // a halfway point at most that far above the product may lie under the number.
        const bool just_below_half = rest_top + 1 == half_top && middle == ~std::uint64_t{0} && bottom >= 0 - normal;
        if (at_half || just_below_half) return DigitsConversion::undecided;
    }
    units += static_cast<std::uint32_t>(above_half | (at_half & ((units & 1) != 0)));  // nearest, ties to even
    int unit_exponent = unit;
    if (units == 2 * kHiddenBit) {  // rounded up to the next power of two
        units = kHiddenBit;
        ++unit_exponent;
    }
    // A subnormal's bits are its units; a normal float's exponent field counts from the
    // least subnormal's unit.
    bits = units;
    if (units >= kHiddenBit) {
        const int exponent_field = unit_exponent - kLeastBitExponent + 1;
        if (exponent_field >= 255) return DigitsConversion::beyond_range;
        bits = (static_cast<std::uint32_t>(exponent_field) << (kSignificandBits - 1)) | (units - kHiddenBit);
    }
    return DigitsConversion::nearest;
}

}  // namespace

DigitsConversion nearest_float_by_product(std::uint64_t digits, std::int64_t exponent, bool digits_follow,
                                          float& magnitude) {
    // Far enough out, every number of 19 digits is beyond the range or rounds to zero.
    const int power = static_cast<int>(std::clamp<std::int64_t>(exponent, kLowestPower - 1, kHighestPower + 1));
    std::uint32_t bits = 0;
    DigitsConversion conversion = round_product(digits, power, bits);
    if (digits_follow && conversion != DigitsConversion::undecided) {
        // Rounding keeps order: a number between two that round alike rounds as they do.
        std::uint32_t upper_bits = 0;
        DigitsConversion upper = round_product(digits + 1, power, upper_bits);
        if (upper != conversion || (conversion == DigitsConversion::nearest && upper_bits != bits)) {
            return DigitsConversion::undecided;
        }
    }
    if (conversion == DigitsConversion::nearest) magnitude = std::bit_cast<float>(bits);
    return conversion;
}

}  // namespace korvalen
