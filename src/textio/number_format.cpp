#include "textio/number_format.h"

#include <cmath>
#include <cstring>

namespace korvalen {

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

void right_justify(const char* text, std::size_t length, std::size_t width, char* out) {
    if (length > width) {
        std::memset(out, '*', width);
        return;
    }
    std::memset(out, ' ', width - length);
    std::memcpy(out + (width - length), text, length);
}

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr std::uint64_t kIntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000,
                                                 1000000, 10000000, 100000000};

}  // namespace

std::size_t format_integer(std::int32_t value, char* out) {
    char scratch[12];
    char* end = scratch + sizeof scratch;
    bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                       : static_cast<std::uint64_t>(value);
    char* first = digits_backwards(magnitude, end);
    if (negative) *--first = '-';
    std::size_t length = static_cast<std::size_t>(end - first);
    std::memcpy(out, first, length);
    return length;
}

void format_integer_field(std::int32_t value, std::size_t width, char* out) {
    char text[12];
    right_justify(text, format_integer(value, text), width, out);
}

void format_real_field(float value, std::size_t width, std::size_t decimals, char* out) {
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
        right_justify(text, std::strlen(text), width, out);
        return;
    }
    // A float has 24 significant bits and 10^decimals at most 27 bits, so the product is
    // exact in a double; rounding it to an integer in the default rounding mode (nearest,
    // ties to even) is then the exact rounding of the float's own value.
    double scaled = std::fabs(static_cast<double>(value)) * kPowersOfTen[decimals];
    // A scaled value of 19 or more digits cannot fit a field of at most 18 columns; the
    // check also keeps the conversion to an integer below in range.
    if (scaled >= 1e18) {
        std::memset(out, '*', width);
        return;
    }
    std::uint64_t rounded = static_cast<std::uint64_t>(std::nearbyint(scaled));
    std::uint64_t unit = kIntegerPowersOfTen[decimals];
    std::uint64_t whole = rounded / unit;
    std::uint64_t fraction = rounded % unit;
    bool negative = std::signbit(value) && rounded != 0;

    char text[24];
    char* end = text + sizeof text;
    char* first = end;
    for (std::size_t digit = 0; digit < decimals; ++digit) {
        *--first = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    *--first = '.';
    std::size_t sign_width = negative ? 1 : 0;
    if (whole != 0) {
        first = digits_backwards(whole, first);
    } else if (width > decimals + 1 + sign_width) {
        *--first = '0';  // a lone zero before the point, when the field has room for it
    }
    if (negative) *--first = '-';
    right_justify(first, static_cast<std::size_t>(end - first), width, out);
}

}  // namespace korvalen
