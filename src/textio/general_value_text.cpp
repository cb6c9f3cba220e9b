#include "textio/general_value_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "textio/common_value_text.h"
#include "textio/nearest_float.h"

namespace korvalen {

namespace {

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Far beyond any float exponent, and small enough that sums of it cannot overflow.
constexpr std::int64_t kExponentCap = 100'000'000;

}  // namespace

ValueTextResult parse_integer_text(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    for (; i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == '0'); ++i) {
        negative = negative || text[i] == '-';
    }
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!is_decimal_digit(text[i])) return ValueTextResult::invalid_character;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude > 2147483648ULL) {
            // Digits go on: a letter further on is still the failure to report.
            for (++i; i < text.size(); ++i) {
                if (!is_decimal_digit(text[i])) return ValueTextResult::invalid_character;
            }
            return ValueTextResult::out_of_range;
        }
    }
    if (!negative && magnitude == 2147483648ULL) return ValueTextResult::out_of_range;
    value = negative ? static_cast<std::int32_t>(0 - magnitude) : static_cast<std::int32_t>(magnitude);
    return ValueTextResult::ok;
}

ValueTextResult parse_real_text(std::string_view text, float& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string_view rest = text.substr(i);
    if (equals_ignoring_case(rest, "inf")) {
        value = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return ValueTextResult::ok;
    }
    if (equals_ignoring_case(rest, "nan")) {
        value = std::copysign(std::numeric_limits<float>::quiet_NaN(), negative ? -1.0F : 1.0F);
        return ValueTextResult::ok;
    }

    // Mantissa: the leading significant digits go into `leading`, as many as it holds.
    std::size_t mantissa_begin = i;
    std::uint64_t leading = 0;
    std::int64_t significant_digits = 0;  // digits from the first nonzero one on
    std::int64_t digits_after_point = 0;
    bool nonzero_dropped = false;  // among the significant digits past those in `leading`
    bool seen_point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            if (seen_point) return ValueTextResult::invalid_character;
            seen_point = true;
            continue;
        }
        if (!is_decimal_digit(c)) break;
        if (seen_point) ++digits_after_point;
        if (significant_digits > 0 || c != '0') {
            ++significant_digits;
            if (significant_digits <= kProductDigits) {
                leading = leading * 10 + static_cast<std::uint64_t>(c - '0');
            } else {
                nonzero_dropped = nonzero_dropped || c != '0';
            }
        }
    }
    std::size_t mantissa_end = i;
    // A mantissa needs a digit on at least one side of its point: a sign, a point or an
    // exponent alone is no number.
    if (mantissa_end - mantissa_begin == (seen_point ? 1U : 0U)) return ValueTextResult::invalid_character;

    // Exponent: a letter with an optional sign, or a sign alone, then at least one digit.
    std::int64_t exponent = 0;
    if (i < text.size()) {
        char c = text[i];
        bool letter = is_exponent_letter(c);
        if (!letter && c != '+' && c != '-') return ValueTextResult::invalid_character;
        if (letter) ++i;
        bool negative_exponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
        if (i == text.size()) return ValueTextResult::invalid_character;
        for (; i < text.size(); ++i) {
            if (!is_decimal_digit(text[i])) return ValueTextResult::invalid_character;
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative_exponent) exponent = -exponent;
    }

    if (significant_digits == 0) {
        value = negative ? -0.0F : 0.0F;
        return ValueTextResult::ok;
    }
    // The leading digits decide almost every number; the whole mantissa the rest.
    const std::int64_t dropped_digits = std::max<std::int64_t>(significant_digits - kProductDigits, 0);
    float magnitude = 0.0F;
    switch (nearest_float(leading, exponent - digits_after_point + dropped_digits, nonzero_dropped, magnitude)) {
        case DigitsConversion::nearest:
            value = negative ? -magnitude : magnitude;
            return ValueTextResult::ok;
        case DigitsConversion::beyond_range: return ValueTextResult::out_of_range;
        case DigitsConversion::undecided: break;
    }
    if (!nearest_float(text.substr(mantissa_begin, mantissa_end - mantissa_begin), exponent, magnitude)) {
        return ValueTextResult::out_of_range;
    }
    value = negative ? -magnitude : magnitude;
    return ValueTextResult::ok;
}

}  // namespace korvalen
