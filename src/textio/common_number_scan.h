#pragma once
// The scan of a number in a common spelling, its digits gathered eight columns at a time: an
// optional sign, digits with at most one point among them, and optionally an exponent (E, D
// or Q in either case with an optionally signed integer, or a sign and an integer directly
// after the digits). Everything else, and numbers of more digits than a 64-bit integer holds,
// is left to the general rules (general_value_text.h), which give the same value for every
// text taken here.

#include <cstdint>

#include "textio/common_value_text.h"
#include "textio/nearest_float.h"
#include "textio/text_words.h"

namespace korvalen {

// A number as its scan finds it: `digits` times ten to `exponent`, with the sign.
struct ScannedNumber {
    std::uint64_t digits = 0;
    std::int32_t exponent = 0;
    bool negative = false;
    // A point or an exponent was written: the text is no integer's.
    bool has_point_or_exponent = false;
    // How many digits the mantissa held after the zeros that lead it.
    std::uint32_t counted_digits = 0;
};

namespace number_scan {

// The most digits taken in the exponent: more than any float needs, few enough that the
// exponent's sum with the count of decimals cannot overflow.
inline constexpr int kMostExponentDigits = 4;

// Appends the digits from `text` on to `number`, a word at a time; returns the first column
// that is not a digit. Past 19 counted digits, `digits` is of no use and the count says so
// (zeros after the point that lead a number below 1 count too: such numbers of more than 19
// digits are left to the general rules).
inline const char* gather_digits(const char* text, ScannedNumber& number) {
    for (;;) {
        const std::uint64_t values = text_words::digit_values(text_words::load_word(text));
        const unsigned count = text_words::leading_digits(values);
        if (count == 0) return text;
        number.digits = number.digits * text_words::kPowersOfTen[count] + text_words::digits_number(values, count);
        number.counted_digits += count;
        text += count;
        if (count < 8) return text;
    }
}

}  // namespace number_scan

// Whether `c`, just after a number, ends its text: a value separator (a blank, a tab, a comma
// or a slash) or the carriage return or line feed after every record, found by one test of
// a bit of a mask.
inline bool ends_number_text(char c) {
    constexpr std::uint64_t kEnds =
        std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' | std::uint64_t{1} << ',' | std::uint64_t{1} << '/' |
        std::uint64_t{1} << '\r' | std::uint64_t{1} << '\n';
    const auto code = static_cast<unsigned char>(c);
    return code < 64 && ((kEnds >> code) & 1) != 0;
}

// The mantissa from `text` on when its `whole` digits, fewer than eight, are followed by a
// point and a fraction that ends within the two words after the point, as in "2.50000000":
// each part's digits gathered from its own words. Returns the column after the mantissa, or
// `text` itself when it goes on past those words or holds more than kProductDigits
// digits.
inline const char* scan_wide_fraction(const char* text, std::uint64_t values, unsigned whole, ScannedNumber& number) {
    using namespace text_words;
    const char* const fraction_first = text + whole + 1;
    const std::uint64_t fraction_values = digit_values(load_word(fraction_first));
    unsigned fraction = leading_digits(fraction_values);
    std::uint64_t digits =
        digits_number(values, whole) * kPowersOfTen[fraction] + digits_number(fraction_values, fraction);
    if (fraction == 8) {
        const std::uint64_t more_values = digit_values(load_word(fraction_first + 8));
        const unsigned more = leading_digits(more_values);
        if (more == 8 || whole + 8 + more > static_cast<unsigned>(kProductDigits)) return text;
        digits = digits * kPowersOfTen[more] + digits_number(more_values, more);
        fraction += more;
    }
    number.digits = digits;
    number.counted_digits = whole + fraction;
    number.exponent = -static_cast<std::int32_t>(fraction);
    return fraction_first + fraction;
}

// The mantissa from `text` on (after its sign) when it ends within the next eight columns,
// as most do: its digits found and gathered from one word, the point taken out of it first;
// or when its whole part does and its fraction ends within the two words after the point.
// Returns the column after the mantissa, `text` itself when the mantissa goes on past those
// words, or nullptr when there is no number there.
inline const char* scan_short_mantissa(const char* text, ScannedNumber& number) {
    const std::uint64_t values = text_words::digit_values(text_words::load_word(text));
    const std::uint64_t not_digits = text_words::not_digit_marks(values);
    const unsigned whole = text_words::columns_before(not_digits);
    if (whole == 8) return text;
    std::uint64_t digits = values;
    unsigned count = whole;
    unsigned length = whole;
    if (text[whole] == '.') {
        number.has_point_or_exponent = true;
        // The fraction's digits, moved one column down over the point.
        length = text_words::columns_before(not_digits & ~(text_words::kHighBits & (text_words::kColumnBits << (8 * whole))));
        if (length == 8) return scan_wide_fraction(text, values, whole, number);
        const std::uint64_t below_point = (std::uint64_t{1} << (8 * whole)) - 1;
        digits = (values & below_point) | ((values >> 8) & ~below_point);
        count = length - 1;
        number.exponent = -static_cast<std::int32_t>(count - whole);
    }
    if (count == 0) return nullptr;
    number.digits = text_words::digits_number(digits, count);
    number.counted_digits = count;
    return text + length;
}

// The mantissa from `text` on, however long, its digits gathered a word at a time.
inline const char* scan_long_mantissa(const char* text, ScannedNumber& number) {
    using namespace number_scan;
    number.digits = 0;
    number.counted_digits = 0;
    const char* const first = text;
    while (*text == '0') ++text;
    text = gather_digits(text, number);
    const char* fraction = text;
    if (*text == '.') {
        number.has_point_or_exponent = true;
        fraction = ++text;
        text = gather_digits(text, number);
    }
    const auto fraction_digits = static_cast<std::int64_t>(text - fraction);
    if (text - first == (number.has_point_or_exponent ? 1 : 0) || number.counted_digits > static_cast<unsigned>(kProductDigits)) return nullptr;
    if (fraction_digits > 1'000'000) return nullptr;
    number.exponent = -static_cast<std::int32_t>(fraction_digits);
    return text;
}

// Scans a number from `text` on; returns the column after it, or nullptr when the text is not
// a number in a common spelling. Whether a separator follows is the caller's to check. The
// scan reads up to eight columns past every run of digits, so the text must go on readably
// for as far, and the character at its end must be no digit, sign, point or exponent letter.
inline const char* scan_common_number(const char* text, ScannedNumber& number) {
    using namespace number_scan;
    number = ScannedNumber{};
    if (*text == '-' || *text == '+') number.negative = *text++ == '-';
    const char* after = scan_short_mantissa(text, number);
    if (after == text) after = scan_long_mantissa(text, number);
    if (after == nullptr) return nullptr;
    text = after;
    if (ends_number_text(*text)) return text;
    const bool letter = is_exponent_letter(*text);
    if (!letter && *text != '+' && *text != '-') return text;
    number.has_point_or_exponent = true;
    if (letter) ++text;
    bool negative_exponent = false;
    if (*text == '-' || *text == '+') negative_exponent = *text++ == '-';
    const std::uint64_t values = text_words::digit_values(text_words::load_word(text));
    const unsigned exponent_digits = text_words::leading_digits(values);
    if (exponent_digits == 0 || exponent_digits > kMostExponentDigits) return nullptr;
    const auto exponent = static_cast<std::int32_t>(text_words::digits_number(values, exponent_digits));
    number.exponent += negative_exponent ? -exponent : exponent;
    return text + exponent_digits;
}

}  // namespace korvalen
