#pragma once
// A scanned number (common_number_scan.h) converted for the free-format target it fills: an
// integer, a real, or the columns of the field it is written to. An `F8.3` field is filled
// from the decimal digits themselves when they make a whole number of thousandths that it
// holds, or one that rounds to such a number as the float nearest to it does.

#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/common_number_scan.h"
#include "textio/free_format.h"
#include "textio/nearest_float.h"
#include "textio/number_format.h"
#include "textio/text_words.h"
#include "textio/wide_product.h"

namespace korvalen {

namespace number_puts {

// The station record's fields, `I4` and `F8.3`, are blanked by stores of a fixed size before
// their numbers are filled in; fields of other widths by the formats themselves.
inline constexpr char kBlanks[] = "        ";

// The most a whole number of thousandths may be for an `F8.3` field to hold it.
inline constexpr std::uint64_t kThousandthsLimit = 10'000'000;

// The most digits after the thousandths that are dropped or rounded: a number of thousandths
// below kThousandthsLimit has seven digits, and 19 digits are scanned at the most (the
// rounding's margin, ten to the 15th shifted by up to 14 bits, stays within 64 bits too).
inline constexpr int kMostDroppedDigits = 12;

// For each power of ten 10^k, k from 1 to kMostDroppedDigits: 2^64 / 10^k rounded up, the
// factor whose product's high word is the quotient by 10^k or one more.
struct PowerOfTenReciprocals {
    std::uint64_t factor[kMostDroppedDigits + 1] = {};
    constexpr PowerOfTenReciprocals() {
        for (int k = 1; k <= kMostDroppedDigits; ++k) factor[k] = ~std::uint64_t{0} / text_words::kPowersOfTen[k] + 1;
    }
};
inline constexpr PowerOfTenReciprocals kReciprocals;

// `value` divided by 10^k, k from 1 to kMostDroppedDigits, without a division instruction:
// the product by the reciprocal is the quotient or one more, and one more is taken back
// where it would leave a negative remainder.
inline std::uint64_t divide_by_power_of_ten(std::uint64_t value, int k) {
    const std::uint64_t divisor = text_words::kPowersOfTen[k];
    std::uint64_t quotient = multiply(value, kReciprocals.factor[k]).high;
    quotient -= quotient * divisor > value ? 1 : 0;
    return quotient;
}

}  // namespace number_puts

inline void put_integer(const FreeTarget& target, std::int32_t value) {
    char* const field = static_cast<char*>(target.place);
    if (target.columns == 0) {
        *static_cast<std::int32_t*>(target.place) = value;
    } else if (target.columns == 4) {
        std::memcpy(field, number_puts::kBlanks, 4);
        fill_integer_field(value, 4, field);
    } else {
        format_integer_field(value, target.columns, field);
    }
}

inline void put_real(const FreeTarget& target, float value) {
    char* const field = static_cast<char*>(target.place);
    if (target.columns == 0) {
        *static_cast<float*>(target.place) = value;
    } else if (target.columns == 8) {
        std::memcpy(field, number_puts::kBlanks, 8);
        fill_real_field(value, 8, target.decimals, field);
    } else {
        format_real_field(value, target.columns, target.decimals, field);
    }
}

// The number's thousandths, rounded to the nearest, where the number's digits beyond them
// (`rest`, in `drop` places) lie far enough from the halfway point between two thousandths
// that the float nearest to the number rounds the same way: farther than half the spacing
// of floats at its magnitude, which is below 2^(bits - 25) for a number below 2^bits. False
// where they lie nearer, and the float itself is to be rounded.
inline bool round_to_thousandths(std::uint64_t& thousandths, std::uint64_t rest, int drop) {
    const unsigned bits = static_cast<unsigned>(std::bit_width(thousandths / 1000));
    const std::uint64_t place = text_words::kPowersOfTen[3 + drop];  // 1 in units of the last digit
    const std::uint64_t margin = ((place << bits) >> 25) + 1;
    const std::uint64_t half = 5 * text_words::kPowersOfTen[drop - 1];
    // Both tests made, and the rounding added, without a branch: which way the digits lie
    // from the halfway point is as good as random.
    if ((rest + margin > half) & (rest < half + margin)) return false;
    thousandths += rest > half ? 1 : 0;
    return true;
}

// Fills an `F8.3` field from the decimal digits themselves when they make a number of
// thousandths that it holds, or one that rounds to such a number as the float nearest to it
// does; false otherwise.
inline bool put_thousandths(ScannedNumber number, const FreeTarget& target) {
    using number_puts::kThousandthsLimit;
    if (target.columns != 8 || target.decimals != 3) return false;
    if (number.digits == 0) number.exponent = 0;
    if (number.exponent < -3) {
        // Digits after the thousandths: zeros, as in "2.831500E+02", are passed over; others
        // round, as in "283.149994".
        const int drop = -3 - number.exponent;
        if (drop > number_puts::kMostDroppedDigits) return false;
        std::uint64_t thousandths = number_puts::divide_by_power_of_ten(number.digits, drop);
        const std::uint64_t rest = number.digits - thousandths * text_words::kPowersOfTen[drop];
        if (thousandths >= kThousandthsLimit || (rest != 0 && !round_to_thousandths(thousandths, rest, drop))) {
            return false;
        }
        number.digits = thousandths;
        number.exponent = -3;
    }
    if (number.exponent > 6 || number.digits >= kThousandthsLimit) return false;
    const std::uint64_t thousandths = number.digits * text_words::kPowersOfTen[3 + number.exponent];
    if (thousandths >= kThousandthsLimit) return false;
    fill_thousandths_f8_3(static_cast<std::uint32_t>(thousandths), number.negative, static_cast<char*>(target.place));
    return true;
}

// The float nearest to the number when its digits decide it; false when the general rules
// are to convert the text (a number beyond the float range, or one too close to a point
// halfway between two floats).
inline bool short_float(const ScannedNumber& number, float& value) {
    float magnitude = 0.0F;
    if (number.digits != 0 &&
        nearest_float(number.digits, number.exponent, false, magnitude) != DigitsConversion::nearest) {
        return false;
    }
    value = number.negative ? -magnitude : magnitude;
    return true;
}

// Puts the scanned number into its target; false when the general rules are to take the
// text instead (a point or exponent in an integer, a number out of the target's range, a
// real too close to a halfway point).
inline bool put_scanned_number(const ScannedNumber& number, const FreeTarget& target) {
    if (target.kind == ValueKind::integer) {
        constexpr std::uint64_t kLargestMagnitude = 2147483647;
        if (number.has_point_or_exponent || number.counted_digits > 10 ||
            number.digits > kLargestMagnitude + (number.negative ? 1 : 0)) {
            return false;
        }
        put_integer(target, static_cast<std::int32_t>(number.negative ? 0 - number.digits : number.digits));
        return true;
    }
    if (put_thousandths(number, target)) return true;
    float value;
    if (!short_float(number, value)) return false;
    put_real(target, value);
    return true;
}

}  // namespace korvalen
