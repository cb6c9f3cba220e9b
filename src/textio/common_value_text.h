#pragma once
// The common spellings of free-format values, converted on a short exact path inside the
// scan of a record: an optional sign and digits, with at most one point for a real. Every
// other spelling goes to the general rules (general_value_text.h), which give the same
// value for every text taken here.

#include <cstddef>
#include <cstdint>

#include "textio/nearest_float.h"

namespace korvalen {

// A blank, a tab, a comma or a slash ends a value text.
inline bool is_value_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

inline bool is_decimal_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Appends the digits from `text` on to `digits` (which wraps past 19 of them, where the
// callers give up anyway); returns the first character that is not a digit.
inline const char* take_digits(const char* text, std::uint64_t& digits) {
    for (;;) {
        unsigned digit = static_cast<unsigned char>(*text) - unsigned{'0'};
        if (digit > 9) return text;
        digits = digits * 10 + digit;
        ++text;
    }
}

// Each scans from `text` to the first separator or `end` and returns where it stopped, or
// nullptr when the text is spelled otherwise. The character at `end` must be readable and
// must be neither a digit, a sign nor a point (a record is followed by its carriage return
// or line feed, a string by its terminating null): the scans stop at it without testing
// for the end.
inline const char* parse_common_integer(const char* text, const char* end, std::int32_t& value) {
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    const char* first_digit = text;
    std::uint64_t magnitude = 0;
    text = take_digits(text, magnitude);
    // Nine digits cannot overflow; longer texts take the general path.
    std::ptrdiff_t digit_count = text - first_digit;
    if (digit_count == 0 || digit_count > 9 || (text != end && !is_value_separator(*text))) return nullptr;
    std::int32_t exact = static_cast<std::int32_t>(magnitude);
    value = negative ? -exact : exact;
    return text;
}

// A real's text as the common spelling gives it: its digits as one integer, how many of
// them follow the point, and the sign.
struct CommonDecimal {
    std::uint64_t digits = 0;
    int fraction_digits = 0;
    bool negative = false;
};

inline const char* parse_common_decimal(const char* text, const char* end, CommonDecimal& decimal) {
    decimal.negative = false;
    if (*text == '-' || *text == '+') decimal.negative = *text++ == '-';
    const char* first = text;
    std::uint64_t digits = 0;
    text = take_digits(text, digits);
    int whole_digits = static_cast<int>(text - first);
    int fraction_digits = 0;
    if (*text == '.') {
        const char* fraction = ++text;
        text = take_digits(text, digits);
        fraction_digits = static_cast<int>(text - fraction);
    }
    if (text != end && !is_value_separator(*text)) return nullptr;
    int digit_count = whole_digits + fraction_digits;
    if (digit_count == 0 || digit_count > kProductDigits) return nullptr;
    decimal.digits = digits;
    decimal.fraction_digits = fraction_digits;
    return text;
}

// The nearest float to the decimal, unless it lies so close to a point halfway between two
// floats that only the general rules decide it.
inline bool common_decimal_float(const CommonDecimal& decimal, float& value) {
    float magnitude = 0.0F;
    if (decimal.digits != 0 &&
        nearest_float(decimal.digits, -decimal.fraction_digits, false, magnitude) != DigitsConversion::nearest) {
        return false;
    }
    value = decimal.negative ? -magnitude : magnitude;
    return true;
}

}  // namespace korvalen
