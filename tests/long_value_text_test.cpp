// Value texts too long to hold, kept as their digests: each digest converts as the whole
// text does, for an integer and for a real target, whatever the text holds and however it
// is cut into pieces; and the free-format read takes such texts across the pieces of a
// long record.

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/run_failure.h"
#include "textio/free_format.h"
#include "textio/long_value_text.h"
#include "textio/general_value_text.h"

namespace korvalen::testing {
namespace {

// The digest of `text`, fed in pieces of random lengths.
LongValueText digest_of(const std::string& text, std::mt19937_64& rng) {
    LongValueText digest;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = std::min<std::size_t>(text.size() - at, 1 + rng() % 300);
        digest.add(std::string_view(text).substr(at, length));
        at += length;
    }
    return digest;
}

std::string shortened(const std::string& text) {
    return text.size() <= 60 ? text : text.substr(0, 30) + "..." + text.substr(text.size() - 30);
}

// A run of `length` characters drawn from `characters`.
std::string run_of(std::string_view characters, std::size_t length, std::mt19937_64& rng) {
    std::string run;
    for (std::size_t i = 0; i < length; ++i) run += characters[rng() % characters.size()];
    return run;
}

// The nearest float to the text by glibc's exact conversion, or nothing beyond the range.
std::optional<float> nearest_float(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    EXPECT_EQ(*end, '\0') << shortened(text);
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

void expect_real(const std::string& text, std::string_view digest, std::optional<float> expected) {
    float value = 0.0F;
    ValueTextResult result = parse_real_text(digest, value);
    if (!expected) {
        EXPECT_EQ(result, ValueTextResult::out_of_range) << shortened(text) << " as " << digest;
        return;
    }
    ASSERT_EQ(result, ValueTextResult::ok) << shortened(text) << " as " << digest;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(*expected))
        << shortened(text) << " as " << digest << ": " << value << " for " << *expected;
}

// Halfway between two neighbouring floats the text rounds to the even one; a nonzero digit
// a thousand places further on takes it to the upper one. The halfway points of the
// smallest floats have more than a hundred significant digits.
TEST(LongValueText, RealsAtTheHalfwayPointsBetweenFloatsRoundExactly) {
    std::mt19937_64 rng(3);
    const float lowers[] = {1.0F, 0.1F, 3.0e38F, std::numeric_limits<float>::denorm_min(),
                            7 * std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                            1.17e-38F, 123456.789F};
    for (float lower : lowers) {
        const float upper = std::nextafter(lower, std::numeric_limits<float>::infinity());
        const double halfway = (static_cast<double>(lower) + static_cast<double>(upper)) / 2;  // exact
        char exact[512];
        std::snprintf(exact, sizeof exact, "%.200e", halfway);  // every digit of the double
        std::string text(exact);
        std::size_t exponent = text.find('e');
        std::string digits = text.substr(0, exponent);
        std::string power = text.substr(exponent);
        const float even = (std::bit_cast<std::uint32_t>(lower) & 1) == 0 ? lower : upper;
        const std::string tie = digits + std::string(1000, '0') + power;
        const std::string above = digits + std::string(1000, '0') + "1" + power;
        const std::string below = "-0." + std::string(500, '0') + "1";
        expect_real(tie, digest_of(tie, rng).value().real, even);
        expect_real(above, digest_of(above, rng).value().real, upper);
        expect_real("-" + tie, digest_of("-" + tie, rng).value().real, -even);
        expect_real(below, digest_of(below, rng).value().real, -0.0F);
    }
}

// Valid reals of every shape, long by their runs of digits and zeros: the digest's value is
// the nearest float to the whole text.
TEST(LongValueText, LongRealsConvertToTheNearestFloat) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        if (rng() % 2) text.append(rng() % 2 ? "-" : "+");
        auto some = [&](std::size_t most) { return static_cast<std::size_t>(rng() % (most + 1)); };
        std::size_t scale = rng() % 3 == 0 ? 600 : 40;
        auto add_digits = [&] {
            text.append(some(scale), '0');
            text.append(run_of("0123456789", some(scale), rng));
        };
        add_digits();
        if (rng() % 2) {
            text.push_back('.');
            add_digits();
        }
        if (text.find_first_of("0123456789") == std::string::npos) text += "7";
        std::int64_t power = static_cast<std::int64_t>(rng() % 1400) - 700;
        if (rng() % 2) text.append(rng() % 2 ? "e" : "E").append(std::to_string(power));
        if (rng() % 5 == 0) text.append("e").append(some(scale), '0').append("3");
        if (text.size() <= 256) text.insert(text.find_first_of("0123456789"), 300, '0');
        if (std::count(text.begin(), text.end(), 'e') + std::count(text.begin(), text.end(), 'E') > 1) continue;
        expect_real(text, digest_of(text, rng).value().real, nearest_float(text));
    }
}

// Texts of any characters a value can hold, long and short: the digest gives the whole
// text's outcome for an integer and for a real target, and its repeat count apart.
TEST(LongValueText, AnyTextConvertsAsTheWholeTextDoes) {
    std::mt19937_64 rng(9);
    const std::string_view alphabets[] = {"0", "0123456789", "+-0", "0123456789.eE+-", "0123456789.eEdDqQ+-*x("};
    int mismatches = 0;
    for (int i = 0; i < 4000 && mismatches < 10; ++i) {
        std::string text;
        for (int runs = 1 + static_cast<int>(rng() % 4); runs > 0; --runs) {
            std::string_view alphabet = alphabets[rng() % std::size(alphabets)];
            text += run_of(alphabet, rng() % 4 == 0 ? 1 + rng() % 600 : 1 + rng() % 4, rng);
        }
        LongValueText digest = digest_of(text, rng);
        EXPECT_EQ(digest.length(), text.size());
        const std::size_t star = text.find('*');
        ASSERT_EQ(digest.has_count(), star != std::string::npos);
        std::string value_text = text;
        if (digest.has_count()) {
            const std::string count_text = text.substr(0, star);
            std::int32_t whole = 0;
            std::int32_t digested = 0;
            ValueTextResult expected = parse_integer_text(count_text, whole);
            EXPECT_EQ(parse_integer_text(digest.count().integer, digested), expected) << shortened(text);
            if (expected == ValueTextResult::ok) {
                EXPECT_EQ(digested, whole) << shortened(text);
            }
            EXPECT_EQ(digest.count().length, count_text.size());
            value_text = text.substr(star + 1);
        }
        const ValueTexts value = digest.value();
        EXPECT_EQ(value.length, value_text.size());
        EXPECT_EQ(value.head, std::string_view(value_text).substr(0, value.head.size()));
        std::int32_t whole_integer = 0;
        std::int32_t digest_integer = 0;
        ValueTextResult integer_result = parse_integer_text(value_text, whole_integer);
        EXPECT_EQ(parse_integer_text(value.integer, digest_integer), integer_result) << shortened(text);
        if (integer_result == ValueTextResult::ok) {
            EXPECT_EQ(digest_integer, whole_integer) << shortened(text);
        }
        float whole_real = 0.0F;
        float digest_real = 0.0F;
        ValueTextResult real_result = parse_real_text(value_text, whole_real);
        EXPECT_EQ(parse_real_text(value.real, digest_real), real_result) << shortened(text) << " as "
                                                                                  << value.real;
        if (real_result == ValueTextResult::ok) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(digest_real), std::bit_cast<std::uint32_t>(whole_real))
                << shortened(text) << " as " << value.real;
        }
        mismatches += ::testing::Test::HasFailure() ? 1 : 0;
    }
}

// A long record read through a small window: value texts longer than the window, and
// shorter ones cut by the ends of its pieces, read as they do held whole.
TEST(LongValueText, FreeFormatReadsTakeLongTextsAcrossThePiecesOfARecord) {
    const std::string zeros(700, '0');
    struct Case {
        std::string bytes;
        std::vector<double> expected;  // two integer targets, then two reals
    };
    const Case cases[] = {
        {zeros + "3*" + zeros + "25 1." + zeros + "5", {25, 25, 25, 1.0F}},
        {"-" + zeros + "12 " + zeros + "2 " + zeros + "2*" + "0." + zeros + "1e702", {-12, 2, 10, 10}},
        {"7 " + zeros + "1*" + std::string(600, ' ') + "1* 9.5", {7, 2, 3, 9.5}},
        {"1 2 3 " + std::string(2000, ' ') + "1" + zeros + "e-700\r\nnext", {1, 2, 3, 1}},
    };
    for (std::size_t window : {std::size_t{0}, std::size_t{16}, std::size_t{64}, std::size_t{500}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(shortened(c.bytes) + ", window " + std::to_string(window));
            RecordReader in =
                window == 0 ? RecordReader::over_bytes(c.bytes) : RecordReader::over_bytes_in_window(c.bytes, window);
            std::int32_t integers[2] = {1, 2};
            float reals[2] = {3, 4};
            const FreeTarget targets[] = {integers[0], integers[1], reals[0], reals[1]};
            EXPECT_EQ(FreeFormatReader().read(in, targets, false), FreeReadOutcome::done);
            EXPECT_EQ(integers[0], c.expected[0]);
            EXPECT_EQ(integers[1], c.expected[1]);
            EXPECT_EQ(reals[0], c.expected[2]);
            EXPECT_EQ(reals[1], c.expected[3]);
        }
    }
}

TEST(LongValueText, ALongTextThatIsNoNumberIsShownFromItsStartWithItsLength) {
    const std::string bytes = "5 " + std::string(1000, '1') + "x2 7";
    for (std::size_t window : {std::size_t{0}, std::size_t{64}}) {
        RecordReader in =
            window == 0 ? RecordReader::over_bytes(bytes) : RecordReader::over_bytes_in_window(bytes, window);
        std::int32_t values[3] = {};
        const FreeTarget targets[] = {values[0], values[1], values[2]};
        try {
            FreeFormatReader().read(in, targets, false);
            ADD_FAILURE() << "the read took the values";
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.exit_status(), 4);
            EXPECT_TRUE(std::string_view(failure.what()).ends_with(
                "record 1, column 3: '" + std::string(40, '1') + "...' (1002 characters) is not an integer"))
                << failure.what();
        }
    }
}

}  // namespace
}  // namespace korvalen::testing
