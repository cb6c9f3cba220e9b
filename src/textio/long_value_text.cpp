/*
 * Reduces a value text that arrives in pieces to fixed-size state, one character at a time, so its
 * length costs no memory. LongValueText::add feeds each character to an integer and a real digest
 * side by side, and to the count's digest until the first "*", which restarts the other two. The
 * short texts are put together on request, and the views handed out point into these objects.
 */
#include "textio/long_value_text.h"

#include <charconv>

#include "textio/common_value_text.h"
#include "textio/general_value_text.h"

namespace korvalen {

void IntegerTextDigest::add(char c) {
    if (settled_) return;
    if (!significant_) {
        if (c == '+' || c == '0') return;
        // One minus anywhere among the leading signs and zeros makes the value negative: "0-+07"
        // is kept as "-7".
        if (c == '-') {
            negative_ = true;
            text_[0] = '-';
            return;
        }
        significant_ = c != '0' && is_decimal_digit(c);
    }
    if (is_decimal_digit(c)) {
        // Later digits can go: eleven with a nonzero first make at least 10^10, already beyond 32
        // bits. The last slot of text_ stays free for a settling character.
        if (size_ < kKeptDigits) text_[1 + size_++] = c;
        return;
    }
    text_[1 + size_++] = c;
    settled_ = true;
}

std::string_view IntegerTextDigest::text() const {
    if (size_ == 0) return "0";  // signs and zeros alone
    return negative_ ? std::string_view(text_.data(), size_ + 1) : std::string_view(text_.data() + 1, size_);
}

void RealTextDigest::add(char c) {
    const bool digit = is_decimal_digit(c);
    if (!digit || !in_digits_) {
        if (form_size_ < kFormLimit) {
            form_[form_size_++] = c;
        } else {
            form_overflows_ = true;
        }
    }
    in_digits_ = digit;
    const bool first = !started_;
    started_ = true;
    const bool sign = c == '+' || c == '-';
    switch (part_) {
        case Part::whole:
        case Part::fraction:
            if (digit) {
                has_digit_ = true;
                if (digit_count_ == 0 && c == '0') {
                    if (part_ == Part::fraction) --point_power_;  // a zero between the point and the digits
                    return;
                }
                // Counts dropped digits too, or the magnitude would shrink. "1234.5" gives digits
                // 12345 and power 4; "0.00123" gives 123 and power -2.
                if (part_ == Part::whole) ++point_power_;
                if (digit_count_ < kDecidingDigits) {
                    digits_[digit_count_++] = c;
                } else {
                    nonzero_dropped_ = nonzero_dropped_ || c != '0';
                }
            } else if (sign && first) {
                negative_ = c == '-';
            } else if (c == '.') {
                part_ = Part::fraction;
            } else if (sign) {
                exponent_negative_ = c == '-';
                part_ = Part::exponent;
            } else {
                part_ = Part::exponent_sign;  // a letter, or a character that makes the form no number
            }
            return;
        case Part::exponent_sign:
            part_ = Part::exponent;
            if (sign) {
                exponent_negative_ = c == '-';
                return;
            }
            [[fallthrough]];
        case Part::exponent:
            // The cap keeps exponent_ below 10^16, so this cannot overflow, yet leaves room to
            // offset a very long run of zeros in the mantissa.
            if (digit && exponent_ < kExponentCap) exponent_ = exponent_ * 10 + (c - '0');
            return;
    }
}

std::string_view RealTextDigest::text() {
    const std::string_view form(form_.data(), form_size_);
    // No number's form is that long, and the form of one that is no number fails as the text.
    if (form_overflows_) return form;
    float value = 0.0F;
    // With one digit to a run the form cannot be out of range, so a failure means bad syntax. INF
    // and NAN parse but have no mantissa digit, and are returned as spelled.
    if (parse_real_text(form, value) != ValueTextResult::ok || !has_digit_) return form;
    char* at = text_.data();
    if (negative_) *at++ = '-';
    *at++ = '0';
    // A zero mantissa makes the exponent irrelevant, but the sign stays: "-0.00e9" gives "-0".
    if (digit_count_ == 0) return std::string_view(text_.data(), static_cast<std::size_t>(at - text_.data()));
    *at++ = '.';
    for (std::size_t i = 0; i < digit_count_; ++i) *at++ = digits_[i];
    if (nonzero_dropped_) *at++ = '1';
    // Beyond this power every value is out of the float range, or rounds to zero.
    constexpr std::int64_t kPowerBound = 99'999;
    std::int64_t power = point_power_ + (exponent_negative_ ? -exponent_ : exponent_);
    // Bounded only after the sum, since two huge powers may cancel; the bound also keeps the power
    // to six characters, which fit in text_.
    power = power > kPowerBound ? kPowerBound : power < -kPowerBound ? -kPowerBound : power;
    *at++ = 'e';
    at = std::to_chars(at, text_.data() + text_.size(), power).ptr;
    return std::string_view(text_.data(), static_cast<std::size_t>(at - text_.data()));
}

void LongValueText::add(std::string_view piece) {
    for (char c : piece) {
        if (length_ < kHeadSize) head_[length_] = c;
        ++length_;
        // Only the first "*" divides the text; a later one reaches the digests as an ordinary
        // character.
        if (c == '*' && !has_count_) {
            // What came so far is the repeat count; the value starts afresh after it.
            has_count_ = true;
            value_length_ = 0;
            integer_ = IntegerTextDigest();
            real_ = RealTextDigest();
            continue;
        }
        if (!has_count_) count_.add(c);
        if (value_length_ < kHeadSize) value_head_[value_length_] = c;
        ++value_length_;
        integer_.add(c);
        real_.add(c);
    }
}

std::string_view LongValueText::head() const {
    return std::string_view(head_.data(), length_ < kHeadSize ? length_ : kHeadSize);
}

ValueTexts LongValueText::count() const {
    // Needs has_count(): the 1 is the "*" itself, and without one the subtraction wraps. For
    // "12*3.5" it is 6 - 3 - 1 = 2.
    const std::uint64_t count_length = length_ - value_length_ - 1;
    std::string_view head(head_.data(), count_length < kHeadSize ? count_length : kHeadSize);
    return {count_.text(), {}, head, count_length};
}

ValueTexts LongValueText::value() {
    std::string_view head(value_head_.data(), value_length_ < kHeadSize ? value_length_ : kHeadSize);
    return {integer_.text(), real_.text(), head, value_length_};
}

}  // namespace korvalen
