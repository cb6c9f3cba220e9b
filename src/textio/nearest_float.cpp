#include "textio/nearest_float.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace korvalen {

namespace {

// The decimal exponents of leading digits that can give a finite nonzero float: 10^39 is
// above the largest float, and a number below 10^-46 is below half the least subnormal.
constexpr std::int64_t kHighestLeadingExponent = 38;
constexpr std::int64_t kLowestLeadingExponent = -46;

// The bits of a float's significand, its hidden bit included, and the exponent of the
// last bit of the least subnormal.
constexpr int kSignificandBits = 24;
constexpr int kLeastBitExponent = -149;

// Digits go into the integers nine at a time.
constexpr std::uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
constexpr std::size_t kDigitsAtATime = 9;

// An unsigned integer of up to kLimbs 32-bit limbs, the lowest first. The largest one the
// conversion makes is a remainder doubled, below 2^24 times ten to the 166th (the most
// digits kept, after a leading digit at 10^-46): 577 bits.
class BigInteger {
public:
    static constexpr std::size_t kLimbs = 20;

    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::size_t i = 0; i < size_; ++i) {
            carry += std::uint64_t{limbs_[i]} * factor;
            limbs_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
    }

    void multiply_by_power_of_ten(std::int64_t power) {
        for (; power >= std::int64_t{kDigitsAtATime}; power -= kDigitsAtATime) {
            multiply_add(kPowersOfTen[kDigitsAtATime], 0);
        }
        multiply_add(kPowersOfTen[power], 0);
    }

    void shift_left(std::size_t bits) {
        if (size_ == 0) return;
        const std::size_t limbs = bits / 32;
        const unsigned within = static_cast<unsigned>(bits % 32);
        limbs_[size_] = 0;
        for (std::size_t i = size_ + 1; i-- > 0;) {
            std::uint32_t low = i > 0 && within != 0 ? limbs_[i - 1] >> (32 - within) : 0;
            limbs_[i + limbs] = (limbs_[i] << within) | low;
        }
        std::fill(limbs_, limbs_ + limbs, 0U);
        size_ += limbs + 1;
        trim();
    }

    void shift_right_one() {
        for (std::size_t i = 0; i < size_; ++i) {
            std::uint32_t high = i + 1 < size_ ? limbs_[i + 1] << 31 : 0;
            limbs_[i] = (limbs_[i] >> 1) | high;
        }
        trim();
    }

    std::int64_t bit_length() const {
        return size_ == 0 ? 0 : static_cast<std::int64_t>(32 * size_ - std::countl_zero(limbs_[size_ - 1]));
    }

    // Negative, zero or positive as this is below, equal to or above `other`.
    int compare(const BigInteger& other) const {
        if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
        for (std::size_t i = size_; i-- > 0;) {
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

    // This less `other`, which is not above it.
    void subtract(const BigInteger& other) {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            std::uint64_t taken = (i < other.size_ ? other.limbs_[i] : 0) + borrow;
            borrow = limbs_[i] < taken ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(limbs_[i] - taken);
        }
        trim();
    }

private:
    void trim() {
        while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
    }

    std::uint32_t limbs_[kLimbs + 1] = {};
    std::size_t size_ = 0;
};

// The significant digits of a decimal, at most kDecidingDigits of them and then a 1 for any
// nonzero digit dropped, as one integer; the number is it times ten to `exponent`.
struct KeptDigits {
    BigInteger digits;
    std::size_t count = 0;
    std::int64_t exponent = 0;
};

KeptDigits keep_digits(std::string_view mantissa, std::int64_t exponent) {
    KeptDigits kept;
    kept.exponent = exponent;
    bool after_point = false;
    bool dropped_nonzero = false;
    std::uint32_t group = 0;
    std::size_t in_group = 0;
    for (char c : mantissa) {
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (after_point) --kept.exponent;
        if (kept.count == 0 && c == '0') continue;
        if (kept.count == kDecidingDigits) {
            ++kept.exponent;
            dropped_nonzero = dropped_nonzero || c != '0';
            continue;
        }
        group = group * 10 + static_cast<std::uint32_t>(c - '0');
        ++kept.count;
        if (++in_group == kDigitsAtATime) {
            kept.digits.multiply_add(kPowersOfTen[kDigitsAtATime], group);
            group = 0;
            in_group = 0;
        }
    }
    if (dropped_nonzero) {
        group = group * 10 + 1;
        ++in_group;
        ++kept.count;
        --kept.exponent;
    }
    kept.digits.multiply_add(kPowersOfTen[in_group], group);
    return kept;
}

// The quotient (below 2^24) of `dividend` by `divisor`, bit by bit; leaves the remainder in
// `dividend`, and `divisor` as it was.
std::uint32_t divide(BigInteger& dividend, BigInteger& divisor) {
    std::uint32_t quotient = 0;
    divisor.shift_left(kSignificandBits - 1);
    for (int bit = kSignificandBits - 1;; --bit) {
        if (dividend.compare(divisor) >= 0) {
            dividend.subtract(divisor);
            quotient |= std::uint32_t{1} << bit;
        }
        if (bit == 0) break;
        divisor.shift_right_one();
    }
    return quotient;
}

// The number `numerator` / `denominator` in whole units of 2^`unit` (below 2^24), and in
// `half` whether the rest is below, at or above half a unit (negative, zero, positive).
std::uint32_t whole_units(const BigInteger& numerator, const BigInteger& denominator, int unit, int& half) {
    BigInteger dividend = numerator;
    BigInteger divisor = denominator;
    if (unit < 0) dividend.shift_left(static_cast<std::size_t>(-unit));
    if (unit > 0) divisor.shift_left(static_cast<std::size_t>(unit));
    std::uint32_t quotient = divide(dividend, divisor);
    dividend.shift_left(1);
    half = dividend.compare(divisor);
    return quotient;
}

}  // namespace

bool nearest_float(std::string_view mantissa, std::int64_t exponent, float& magnitude) {
    KeptDigits kept = keep_digits(mantissa, exponent);
    const std::int64_t leading_exponent = kept.exponent + static_cast<std::int64_t>(kept.count) - 1;
    if (leading_exponent > kHighestLeadingExponent) return false;
    if (leading_exponent < kLowestLeadingExponent) {
        magnitude = 0.0F;
        return true;
    }

    // The number as a fraction of two integers.
    BigInteger numerator = kept.digits;
    BigInteger denominator;
    denominator.multiply_add(1, 1);
    if (kept.exponent >= 0) {
        numerator.multiply_by_power_of_ten(kept.exponent);
    } else {
        denominator.multiply_by_power_of_ten(-kept.exponent);
    }

    // The number lies in [2^(top - 1), 2^(top + 1)). The float's last bit is worth
    // 2^(top - 23) when it is at least 2^top, and the least subnormal's below 2^-126.
    const int top = static_cast<int>(numerator.bit_length() - denominator.bit_length());
    int unit = std::max(top, kLeastBitExponent + kSignificandBits - 1) - (kSignificandBits - 1);
    int half = 0;
    std::uint32_t units = whole_units(numerator, denominator, unit, half);
    constexpr std::uint32_t kHiddenBit = std::uint32_t{1} << (kSignificandBits - 1);
    if (units < kHiddenBit && unit > kLeastBitExponent) {  // below 2^top: a bit finer
        --unit;
        units = whole_units(numerator, denominator, unit, half);
    }
    if (half > 0 || (half == 0 && (units & 1) != 0)) ++units;  // nearest, ties to even
    if (units == 2 * kHiddenBit) {  // rounded up to the next power of two
        units = kHiddenBit;
        ++unit;
    }

    // A subnormal's bits are its units; a normal float's exponent field counts from the
    // least subnormal's unit.
    std::uint32_t bits = units;
    if (units >= kHiddenBit) {
        const int exponent_field = unit - kLeastBitExponent + 1;
        if (exponent_field >= 255) return false;
        bits = (static_cast<std::uint32_t>(exponent_field) << (kSignificandBits - 1)) | (units - kHiddenBit);
    }
    magnitude = std::bit_cast<float>(bits);
    return true;
}

}  // namespace korvalen
