#pragma once
// A free-format value text too long to hold: taken piece by piece as it comes, and kept as
// short texts that convert exactly as the whole text does, for an integer target and for a
// real one, with its repeat count apart when it holds a "*".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/nearest_float.h"

namespace korvalen {

// Kept in place of an integer text: the sign, the first significant digits (more than any
// 32-bit integer has) and the first character that cannot belong to an integer.
class IntegerTextDigest {
public:
    void add(char c);
    std::string_view text() const;

private:
    static constexpr std::size_t kKeptDigits = 11;
    std::array<char, kKeptDigits + 2> text_{};
    std::size_t size_ = 0;
    bool negative_ = false;
    bool significant_ = false;
    bool settled_ = false;  // a character that no integer holds was kept: the rest cannot matter
};

// Kept in place of a real text: its form with every run of digits shortened to one digit,
// which holds the same characters in the same order, and its value as a sign, the leading
// significant digits (enough for the nearest float), one nonzero digit standing for any
// nonzero digits dropped, and the power of ten. The text is the form when that is no number,
// otherwise the value spelled "0.ddd...e<power>".
class RealTextDigest {
public:
    void add(char c);
    // Built on the call; valid until the next add or text.
    std::string_view text();

private:
    static constexpr std::size_t kFormLimit = 16;  // far more than any number's form
    static constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
    enum class Part : std::uint8_t { whole, fraction, exponent_sign, exponent };

    std::array<char, kFormLimit> form_{};
    std::size_t form_size_ = 0;
    bool form_overflows_ = false;
    bool in_digits_ = false;
    bool started_ = false;
    bool has_digit_ = false;
    Part part_ = Part::whole;
    bool negative_ = false;
    std::array<char, kDecidingDigits> digits_{};
    std::size_t digit_count_ = 0;
    bool nonzero_dropped_ = false;
    std::int64_t point_power_ = 0;  // the value is 0.digits times ten to this, times the exponent
    bool exponent_negative_ = false;
    std::int64_t exponent_ = 0;
    std::array<char, kDecidingDigits + 32> text_{};
};

// What a conversion takes of one value text: the text each kind converts, and the first
// characters and the length with which a diagnostic shows it.
struct ValueTexts {
    std::string_view integer;
    std::string_view real;
    std::string_view head;
    std::uint64_t length = 0;
};

class LongValueText {
public:
    void add(std::string_view piece);
    std::uint64_t length() const { return length_; }
    // The first characters of the text, as many as a diagnostic shows and more.
    std::string_view head() const;
    // Whether the text holds a "*", and the characters before the first one.
    bool has_count() const { return has_count_; }
    ValueTexts count() const;
    // The text after the first "*", or the whole text when it holds none.
    ValueTexts value();

    static constexpr std::size_t kHeadSize = 48;  // more than a diagnostic shows

private:
    std::uint64_t length_ = 0;
    bool has_count_ = false;
    std::array<char, kHeadSize> head_{};
    IntegerTextDigest count_;
    std::array<char, kHeadSize> value_head_{};
    std::uint64_t value_length_ = 0;
    IntegerTextDigest integer_;
    RealTextDigest real_;
};

}  // namespace korvalen
