#pragma once
// The 32-bit float nearest to a decimal number, worked out exactly: the same on every
// standard library, in every C locale and under every way of evaluating floating-point
// expressions, with no allocation however many digits the number has. Up to 19 leading
// digits convert with one integer product by a power of five (or, for short numbers, one
// float operation that rounds once); the digits themselves, in integer arithmetic, decide
// the few numbers that lie too close to a point halfway between floats.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvalen {

// A number halfway between two adjacent floats has at most 113 significant digits (the
// longest are odd multiples of 2^-150 below 2^-125). So once more digits than this are
// kept, the digits after them can only move the number off a halfway point, upwards, and
// never across one: a single 1 after the kept digits, for any nonzero digit dropped, gives
// the same float.
inline constexpr std::size_t kDecidingDigits = 120;

// The most decimal digits that a 64-bit integer always holds.
inline constexpr int kProductDigits = 19;

enum class DigitsConversion : std::uint8_t {
    nearest,       // the float is set
    beyond_range,  // the number is beyond the largest float
    undecided,     // too close to a halfway point for these digits: convert the whole mantissa
};

// The float nearest to `digits` times ten to `exponent`, ties to even (zero below half the
// least subnormal); `digits` is nonzero and below 10^19. With `digits_follow` set the number
// lies strictly between that and `digits` + 1 times ten to `exponent` (nonzero digits were
// dropped after these), and the float is set only where both ends round to it. Integer
// arithmetic alone.
DigitsConversion nearest_float_by_product(std::uint64_t digits, std::int64_t exponent, bool digits_follow,
                                          float& magnitude);

// Powers of ten that a float holds exactly (5^10 < 2^24).
inline constexpr float kExactPowersOfTen[] = {1e0F, 1e1F, 1e2F, 1e3F, 1e4F, 1e5F,
                                              1e6F, 1e7F, 1e8F, 1e9F, 1e10F};

// As nearest_float_by_product. Where floating-point expressions are evaluated in their own
// type, as IEEE arithmetic rounds every operation once, a number of at most 2^24 times or
// over a power of ten up to 10^10 is one operation on two exact floats, rounded once to the
// nearest float. Where they are evaluated with more precision (x87), the result could keep
// it past the conversion, so there every number takes the product.
inline DigitsConversion nearest_float(std::uint64_t digits, std::int64_t exponent, bool digits_follow,
                                      float& magnitude) {
#if FLT_EVAL_METHOD == 0
    constexpr std::uint64_t kExactFloatIntegers = std::uint64_t{1} << 24;
    if (!digits_follow && digits <= kExactFloatIntegers && exponent >= -10 && exponent <= 10) {
        const float exact = static_cast<float>(digits);
        magnitude = exponent < 0 ? exact / kExactPowersOfTen[-exponent] : exact * kExactPowersOfTen[exponent];
        return DigitsConversion::nearest;
    }
#endif
    return nearest_float_by_product(digits, exponent, digits_follow, magnitude);
}

// `mantissa` holds decimal digits, at least one of them nonzero, with at most one point
// among them; the number is the mantissa times ten to `exponent`. Sets `magnitude` to the
// float nearest to it, ties to even (zero for a number below half the least subnormal) and
// returns true; returns false when that is beyond the largest float. Any number of digits.
bool nearest_float(std::string_view mantissa, std::int64_t exponent, float& magnitude);

}  // namespace korvalen
