#include "textio/number_format.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "textio/text_words.h"

namespace korvalen {

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

using text_words::kPowersOfTen;

// The number of decimal digits, from the count of binary digits: 1233 / 4096 is just
// above log10(2), so the estimate is the count or one less. Setting the lowest bit changes
// no count and gives zero its one digit.
std::size_t digit_count(std::uint64_t value) {
    value |= 1;
    std::size_t bits = 64 - static_cast<std::size_t>(std::countl_zero(value));
    std::size_t estimate = (bits * 1233) >> 12;
    return estimate + (value >= kPowersOfTen[estimate] ? 1 : 0);
}

// Writes the digits of `value` ending just before `end`; returns the first one written.
char* digits_backwards(std::uint64_t value, char* end) {
    while (value >= 100) {
        std::uint64_t pair = value % 100;
        value /= 100;
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * pair, 2);
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * value, 2);
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

void asterisks(char* field, std::size_t width) { std::memset(field, '*', width); }

// Every number below 10000 right-justified in four columns, and every three-digit fraction
// after its point: the columns of the station record's `I4` and `F8.3` fields are copied
// from these instead of being worked out digit by digit.
struct FourColumns {
    char text[4];
};
constexpr std::uint32_t kFourColumnLimit = 10000;

constexpr std::array<FourColumns, kFourColumnLimit> make_right_justified() {
    std::array<FourColumns, kFourColumnLimit> table{};
    for (std::uint32_t n = 0; n < kFourColumnLimit; ++n) {
        std::uint32_t rest = n;
        for (int column = 3; column >= 0; --column) {
            bool blank = rest == 0 && column != 3;
            table[n].text[column] = blank ? ' ' : static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
    }
    return table;
}

constexpr std::array<FourColumns, 1000> make_fractions() {
    std::array<FourColumns, 1000> table{};
    for (std::uint32_t n = 0; n < 1000; ++n) {
        table[n] = {{'.', static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                     static_cast<char>('0' + n % 10)}};
    }
    return table;
}

constexpr auto kRightJustified = make_right_justified();
constexpr auto kFractions = make_fractions();

// The number of digits of a number below 10000.
std::size_t short_digit_count(std::uint64_t magnitude) {
    return 1 + (magnitude >= 10 ? 1 : 0) + (magnitude >= 100 ? 1 : 0) + (magnitude >= 1000 ? 1 : 0);
}

// The minus sign before the four columns of `magnitude` copied to the front of the field,
// or asterisks when those columns hold four digits. Counted only for a negative value: the
// digit count varies from value to value, and the branches counting it would be guessed
// wrong often.
void place_minus(char* field, std::uint64_t magnitude, std::size_t width) {
    std::size_t digits = short_digit_count(magnitude);
    if (digits == 4) return asterisks(field, width);
    field[3 - digits] = '-';
}

std::uint64_t magnitude_of(std::int32_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                     : static_cast<std::uint64_t>(value);
}

// The largest field value: 19 or more digits cannot fit a field of at most 18 columns.
constexpr std::uint64_t kFieldValueLimit = kPowersOfTen[18];

// The magnitude of a finite float times `unit` (at most 10^8), rounded to an integer to
// nearest with ties to even; kFieldValueLimit when it is 10^18 or more. Worked out on
// the float's bits in integer arithmetic, so that the one rounding is the same whatever
// precision the machine computes floating-point expressions in.
std::uint64_t scaled_magnitude(float value, std::uint64_t unit) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biased_exponent = (bits >> 23) & 0xFF;
    std::uint64_t significand = bits & 0x7FFFFF;
    // The magnitude is significand * 2^exponent.
    int exponent = -149;
    if (biased_exponent != 0) {
        significand |= 1U << 23;
        exponent = static_cast<int>(biased_exponent) - 150;
    }
    // Below 2^24 * 10^8 < 2^51: exact.
    const std::uint64_t product = significand * unit;
    if (exponent >= 0) {
        if (exponent >= 64 || product > (kFieldValueLimit - 1) >> exponent) return kFieldValueLimit;
        return product << exponent;
    }
    const int shift = -exponent;
    // Past a shift of 52, half the unit is 2^52 or more, above any product: it rounds to zero.
    if (shift > 52) return 0;
    const std::uint64_t whole = product >> shift;
    const std::uint64_t rest = product & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return whole + (rest > half || (rest == half && (whole & 1) != 0) ? 1 : 0);
}

// The real field for a number of decimals known when compiling, so that every division
// below is by a constant.
template <std::size_t Decimals>
void fill_real(float value, std::size_t width, char* field) {
    constexpr std::uint64_t kUnit = kPowersOfTen[Decimals];
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
        std::size_t length = std::strlen(text);
        if (length > width) return asterisks(field, width);
        std::memcpy(field + width - length, text, length);
        return;
    }
    const std::uint64_t rounded = scaled_magnitude(value, kUnit);
    if (rounded >= kFieldValueLimit) return asterisks(field, width);
    std::uint64_t whole = rounded / kUnit;
    bool negative = std::signbit(value) && rounded != 0;
    if (Decimals == 3 && width == 8 && whole < kFourColumnLimit) {
        return fill_thousandths_f8_3(static_cast<std::uint32_t>(rounded), negative, field);
    }
    std::size_t sign_width = negative ? 1 : 0;
    // Without whole digits, a lone zero stands before the point when the field has room.
    bool lone_zero = whole == 0 && width > Decimals + 1 + sign_width;
    std::size_t whole_width = whole != 0 ? digit_count(whole) : (lone_zero ? 1 : 0);
    if (sign_width + whole_width + 1 + Decimals > width) return asterisks(field, width);

    char* end = field + width;
    std::uint64_t fraction = rounded - whole * kUnit;
    for (std::size_t digit = 0; digit < Decimals; ++digit) {
        *--end = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    *--end = '.';
    if (whole_width != 0) end = digits_backwards(whole, end);
    if (negative) end[-1] = '-';
}

using RealFill = void (*)(float, std::size_t, char*);
constexpr RealFill kRealFills[] = {fill_real<0>, fill_real<1>, fill_real<2>, fill_real<3>, fill_real<4>,
                                   fill_real<5>, fill_real<6>, fill_real<7>, fill_real<8>};

}  // namespace

void fill_thousandths_f8_3(std::uint32_t thousandths, bool negative, char* field) {
    // Four columns of whole part and four of point and fraction, copied from the tables.
    std::uint32_t whole = thousandths / 1000;
    std::memcpy(field, kRightJustified[whole].text, 4);
    std::memcpy(field + 4, kFractions[thousandths - whole * 1000].text, 4);
    if (negative && thousandths != 0) place_minus(field, whole, 8);
}

std::size_t format_integer(std::int32_t value, char* out) {
    std::uint64_t magnitude = magnitude_of(value);
    std::size_t length = digit_count(magnitude) + (value < 0 ? 1 : 0);
    char* first = digits_backwards(magnitude, out + length);
    if (value < 0) first[-1] = '-';
    return length;
}

void fill_integer_field(std::int32_t value, std::size_t width, char* field) {
    std::uint64_t magnitude = magnitude_of(value);
    if (width == 4 && magnitude < kFourColumnLimit) {
        // The common `I4`, copied from the table.
        std::memcpy(field, kRightJustified[magnitude].text, 4);
        if (value < 0) place_minus(field, magnitude, width);
        return;
    }
    if (digit_count(magnitude) + (value < 0 ? 1 : 0) > width) return asterisks(field, width);
    char* first = digits_backwards(magnitude, field + width);
    if (value < 0) first[-1] = '-';
}

void format_integer_field(std::int32_t value, std::size_t width, char* out) {
    std::memset(out, ' ', width);
    fill_integer_field(value, width, out);
}

void fill_real_field(float value, std::size_t width, std::size_t decimals, char* field) {
    if (decimals == 3) return fill_real<3>(value, width, field);  // every real of the files
    kRealFills[decimals](value, width, field);
}

void format_real_field(float value, std::size_t width, std::size_t decimals, char* out) {
    std::memset(out, ' ', width);
    fill_real_field(value, width, decimals, out);
}

}  // namespace korvalen
