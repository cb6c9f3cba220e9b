// The number conversions checked against glibc's exact ones on many values: the F8.3 field
// against snprintf("%8.3f"); real value texts against strtof, by the general rules and as
// the free-format reader takes them into a number and into an F8.3 field (and the product
// of their leading digits on its own, whatever the machine's float arithmetic); integer
// texts against their digits, by the general rules and by the reader; the F8.3 field
// written from a count of thousandths against the field of the nearest float, for every
// count below 10^7; the division by a power of ten that cuts thousandths against the
// division itself; and runs of reals in other writers' spellings read into F8.3 fields. A
// bounded sample runs by default; KORVALEN_FULL_ORACLE=1 runs every float in [1, 1024) of
// both signs (every float below 10^4 for the runs) and millions of random values, on every
// processor.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/run_failure.h"
#include "textio/free_format.h"
#include "textio/general_value_text.h"
#include "textio/nearest_float.h"
#include "textio/number_format.h"
#include "textio/record_layout.h"
#include "textio/record_reader.h"
#include "textio/scanned_number_puts.h"
#include "textio/text_words.h"

namespace korvalen::testing {
namespace {

bool full_run() {
    const char* setting = std::getenv("KORVALEN_FULL_ORACLE");
    return setting != nullptr && std::string(setting) == "1";
}

// Mismatches found by the workers: how many, and the first few for the failure message.
class Mismatches {
public:
    void add(const std::string& example) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (++count_ <= kShown) examples_ += "\n  " + example;
    }
    std::uint64_t count() const { return count_; }
    const std::string& examples() const { return examples_; }

private:
    static constexpr std::uint64_t kShown = 12;
    std::mutex mutex_;
    std::uint64_t count_ = 0;
    std::string examples_;
};

// Calls check(item, rng, mismatches) for every item in [0, count). Items go in chunks, each
// with its own random generator, so the values checked do not depend on the thread count.
template <class Check>
void check_items(std::uint64_t count, std::uint64_t seed, Mismatches& mismatches, Check check) {
    constexpr std::uint64_t kChunk = 1 << 16;
    const std::uint64_t chunks = (count + kChunk - 1) / kChunk;
    std::atomic<std::uint64_t> next_chunk{0};
    auto work = [&] {
        for (std::uint64_t chunk; (chunk = next_chunk++) < chunks;) {
            std::mt19937_64 rng(seed * 1000003 + chunk);
            std::uint64_t end = std::min(count, (chunk + 1) * kChunk);
            for (std::uint64_t item = chunk * kChunk; item < end; ++item) check(item, rng, mismatches);
        }
    };
    unsigned threads = full_run() ? std::max(1U, std::thread::hardware_concurrency()) : 1U;
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
}

// Reads `text`, alone on a record, into `target` as the free-format reader reads every value
// text: by the scan of the common spellings where it takes the text, otherwise by the general
// rules. Returns the exit status of the failure the read raises, or 0 when it takes the text.
int read_free_value(const std::string& text, const FreeTarget& target) {
    RecordReader in = RecordReader::over_bytes(text + "\n");
    try {
        FreeFormatReader().read(in, std::span(&target, 1), false);
    } catch (const RunFailure& failure) {
        return failure.exit_status();
    }
    return 0;
}

constexpr int kOutOfRangeStatus = 8;

std::string in_quotes(std::string_view text) { return std::string("\"").append(text).append("\""); }

std::string bits_of(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(value), std::bit_cast<std::uint32_t>(value));
    return text;
}

// ---- F8.3 ------------------------------------------------------------------------------

// The field from glibc's exact conversion: rounded from the float's exact value, ties to
// even; no sign when every digit is zero; asterisks when wider than the field.
std::string oracle_f83(float value) {
    if (std::isnan(value)) return "     NaN";
    if (std::isinf(value)) return value < 0 ? "    -Inf" : "     Inf";
    char text[64];
    int length = std::snprintf(text, sizeof text, "%8.3f", static_cast<double>(value));
    std::string field(text, static_cast<std::size_t>(length));
    if (field.find_first_of("123456789") == std::string::npos) {
        std::size_t minus = field.find('-');
        if (minus != std::string::npos) field = " " + field.erase(minus, 1);
    }
    return field.size() > 8 ? "********" : field;
}

void check_f83(float value, Mismatches& mismatches) {
    char field[8];
    format_real_field(value, 8, 3, field);
    std::string expected = oracle_f83(value);
    if (std::string_view(field, 8) != expected) {
        mismatches.add(bits_of(value) + ": \"" + std::string(field, 8) + "\", expected \"" + expected + "\"");
    }
}

TEST(NumberOracle, RealFieldF83MatchesTheExactConversion) {
    const bool full = full_run();
    Mismatches mismatches;

    // Floats in [1, 1024) and their negatives: all of them, or every 61st.
    constexpr std::uint32_t kOne = 0x3F800000;
    constexpr std::uint32_t kFloatsUpTo1024 = 10U << 23;
    const std::uint32_t stride = full ? 1 : 61;
    check_items(kFloatsUpTo1024 / stride, 1, mismatches, [&](std::uint64_t item, auto&, Mismatches& m) {
        float value = std::bit_cast<float>(kOne + static_cast<std::uint32_t>(item) * stride);
        check_f83(value, m);
        check_f83(-value, m);
    });

    // Every exact halfway case below 1024 (the odd sixteenths) and its two neighbours.
    check_items(1024 * 16, 2, mismatches, [](std::uint64_t item, auto&, Mismatches& m) {
        float value = static_cast<float>(item) / 16.0F;
        for (float v : {value, std::nextafter(value, 0.0F), std::nextafter(value, 2048.0F)}) {
            check_f83(v, m);
            check_f83(-v, m);
        }
    });

    // Around the edges of the field: rounding to zero, and just fitting or overflowing.
    for (float centre : {0.0F, 0.0005F, 999.9995F, 9999.9995F, 1.0e5F}) {
        const std::uint32_t centre_bits = std::bit_cast<std::uint32_t>(centre);
        check_items(20000, 3, mismatches, [&](std::uint64_t item, auto&, Mismatches& m) {
            const std::uint32_t offset = static_cast<std::uint32_t>(item);
            for (std::uint32_t bits : {centre_bits + offset, centre_bits - std::min(offset, centre_bits)}) {
                check_f83(std::bit_cast<float>(bits), m);
                check_f83(-std::bit_cast<float>(bits), m);
            }
        });
    }

    // Random bit patterns over the whole range, non-finite values included.
    check_items(full ? 20'000'000 : 400'000, 4, mismatches, [](std::uint64_t, std::mt19937_64& rng, Mismatches& m) {
        check_f83(std::bit_cast<float>(static_cast<std::uint32_t>(rng())), m);
    });

    EXPECT_EQ(mismatches.count(), 0U) << mismatches.examples();
}

// ---- F8.3 from thousandths ----------------------------------------------------------------

// A decimal with at most three fraction digits goes into an F8.3 field straight from its
// count of thousandths; the field must be what the float nearest to the decimal writes.
TEST(NumberOracle, ThousandthsF83IsTheFieldOfTheNearestFloat) {
    constexpr std::uint32_t kLimit = 10'000'000;
    Mismatches mismatches;
    check_items(kLimit, 8, mismatches, [](std::uint64_t item, std::mt19937_64&, Mismatches& m) {
        const auto thousandths = static_cast<std::uint32_t>(item);
        // Both operands are exact floats (below 2^24), so the one rounding of the division
        // gives the float nearest to thousandths / 1000.
        const float nearest = static_cast<float>(thousandths) / 1000.0F;
        for (bool negative : {false, true}) {
            char field[8];
            char expected[8];
            fill_thousandths_f8_3(thousandths, negative, field);
            format_real_field(negative ? -nearest : nearest, 8, 3, expected);
            if (std::memcmp(field, expected, 8) != 0) {
                m.add(std::string(negative ? "-" : "") + std::to_string(thousandths) + " thousandths: \"" +
                      std::string(field, 8) + "\", expected \"" + std::string(expected, 8) + "\"");
            }
        }
    });
    EXPECT_EQ(mismatches.count(), 0U) << mismatches.examples();
}

// ---- Real value texts -------------------------------------------------------------------

// A decimal number: digits d1 d2 ... dn standing for d1.d2...dn times ten to `exponent`.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// The decimal that snprintf gives for `value` in "%.*e" with `precision` digits after the
// point; with enough of them that is the exact value.
Decimal decimal_of(double value, int precision) {
    char text[256];
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    Decimal decimal;
    const char* c = text;
    if (*c == '-') {
        decimal.negative = true;
        ++c;
    }
    for (; *c != 'e'; ++c) {
        if (*c != '.') decimal.digits += *c;
    }
    decimal.exponent = std::atoi(c + 1);
    return decimal;
}

Decimal exact_decimal(double value) {
    Decimal decimal = decimal_of(value, 160);  // more than any float midpoint needs
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
    return decimal;
}

std::string random_digits(std::mt19937_64& rng, std::size_t count) {
    std::string digits;
    for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + rng() % 10);
    return digits;
}

float random_finite_float(std::mt19937_64& rng) {
    for (;;) {
        float value = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (std::isfinite(value)) return value;
    }
}

// The decimal one unit above `decimal` in its last digit.
Decimal next_decimal(Decimal decimal) {
    std::size_t i = decimal.digits.size();
    while (i > 0 && decimal.digits[i - 1] == '9') decimal.digits[--i] = '0';
    if (i == 0) {
        decimal.digits = "1" + decimal.digits;
        ++decimal.exponent;
    } else {
        ++decimal.digits[i - 1];
    }
    return decimal;
}

// The decimal of the point halfway between `low` (finite, not the largest float) and the
// next float up.
Decimal halfway_above(float low) {
    const float high = std::nextafter(low, std::numeric_limits<float>::infinity());
    return exact_decimal((static_cast<double>(low) + high) / 2);
}

// The decimal for one item; each kind of text takes its turn.
Decimal sample_decimal(std::uint64_t item, std::mt19937_64& rng, bool& plain) {
    plain = false;
    switch (item % 12) {
        case 0: {  // the shortest text that reads back as the float
            return decimal_of(random_finite_float(rng), 8);
        }
        case 1: {  // a float printed with fewer or more digits than it needs
            return decimal_of(random_finite_float(rng), static_cast<int>(rng() % 18));
        }
        case 2:
        case 3: {  // exactly halfway between two adjacent floats, just above, or just below
            float low = std::fabs(random_finite_float(rng));
            if (low == std::numeric_limits<float>::max()) low = std::nextafter(low, 0.0F);
            float high = std::nextafter(low, std::numeric_limits<float>::infinity());
            Decimal decimal = exact_decimal((static_cast<double>(low) + high) / 2);
            decimal.negative = rng() % 2 == 0;
            switch (rng() % 4) {
                case 0: break;
                case 1: decimal.digits += random_digits(rng, 1 + rng() % 8) + "1"; break;
                case 2: decimal.digits.resize(1 + rng() % decimal.digits.size()); break;
                default:  // hundreds of zeros, then perhaps the digit that breaks the tie
                    decimal.digits.append(100 + rng() % 1000, '0');
                    if (rng() % 2 == 0) decimal.digits += "1";
            }
            return decimal;
        }
        case 4:
        case 5: {  // the common spellings: "283.150", "-12", "9999", "0.001"
            plain = true;
            Decimal decimal;
            decimal.negative = rng() % 3 == 0;
            decimal.digits = std::to_string(rng() % 10'000'000);
            int decimals = static_cast<int>(rng() % 5);
            if (static_cast<int>(decimal.digits.size()) <= decimals) {
                decimal.digits.insert(0, static_cast<std::size_t>(decimals) + 1 - decimal.digits.size(), '0');
            }
            decimal.exponent = static_cast<int>(decimal.digits.size()) - 1 - decimals;
            return decimal;
        }
        case 6: {  // a long mantissa anywhere in the range
            Decimal decimal;
            decimal.negative = rng() % 2 == 0;
            decimal.digits = random_digits(rng, 20 + rng() % 60);
            decimal.exponent = static_cast<int>(rng() % 90) - 48;
            return decimal;
        }
        case 7: {  // exponents near the ends of the float range
            Decimal decimal;
            decimal.negative = rng() % 2 == 0;
            decimal.digits = random_digits(rng, 1 + rng() % 12);
            decimal.exponent = rng() % 2 == 0 ? 30 + static_cast<int>(rng() % 11)
                                              : -52 + static_cast<int>(rng() % 17);
            return decimal;
        }
        case 8: {  // a halfway point cut to 17 to 19 digits, or one unit above that
            float low = std::fabs(random_finite_float(rng));
            if (low == std::numeric_limits<float>::max()) low = std::nextafter(low, 0.0F);
            Decimal decimal = halfway_above(low);
            decimal.digits.resize(std::min<std::size_t>(decimal.digits.size(), 17 + rng() % 3));
            if (rng() % 2 == 0) decimal = next_decimal(decimal);
            decimal.negative = rng() % 2 == 0;
            return decimal;
        }
        case 9: {  // an exact halfway point of at most 19 digits (from 2^24 to 2^62), or next to it
            const float low = std::ldexp(1.0F + static_cast<float>(rng() % (1 << 23)) / (1 << 23),
                                         24 + static_cast<int>(rng() % 39));
            Decimal decimal = halfway_above(low);
            if (rng() % 3 == 0) decimal.digits += rng() % 2 == 0 ? "0001" : "9999";
            if (rng() % 3 == 0) decimal.digits.append(1 + rng() % 30, '0');
            return decimal;
        }
        case 10: {  // subnormals and the least normals, their halfway points and neighbours
            const float low = std::bit_cast<float>(static_cast<std::uint32_t>(rng() % 0x01000000));
            if (rng() % 2 == 0) return decimal_of(low, static_cast<int>(rng() % 20));
            Decimal decimal = halfway_above(low);
            decimal.digits.resize(std::min<std::size_t>(decimal.digits.size(), 1 + rng() % 25));
            if (rng() % 2 == 0) decimal = next_decimal(decimal);
            return decimal;
        }
        default: {  // 19 or 20 digits anywhere in the range, perhaps after or before many zeros
            Decimal decimal;
            decimal.negative = rng() % 2 == 0;
            decimal.digits = random_digits(rng, 19 + rng() % 2);
            decimal.exponent = static_cast<int>(rng() % 90) - 48;
            if (rng() % 4 == 0) decimal.digits.insert(0, 1 + rng() % 40, '0');
            if (rng() % 4 == 0) decimal.digits.append(1 + rng() % 40, '0');
            return decimal;
        }
    }
}

// The decimal spelled two ways: as the value text to read, in one of the accepted forms,
// and in the form strtof takes.
struct Spellings {
    std::string text;
    std::string oracle;
};

Spellings spell(const Decimal& decimal, bool plain, std::mt19937_64& rng) {
    std::string sign = decimal.negative ? "-" : (rng() % 4 == 0 ? "+" : "");
    std::size_t n = decimal.digits.size();
    // The point after `whole` digits; the exponent makes up for where it stands.
    std::size_t whole = plain ? static_cast<std::size_t>(decimal.exponent + 1) : rng() % (n + 1);
    int exponent = decimal.exponent - static_cast<int>(whole) + 1;
    std::string mantissa = decimal.digits.substr(0, whole);
    if (whole < n || rng() % 2 == 0) mantissa.append(".").append(decimal.digits, whole);
    if (!plain && rng() % 5 == 0) mantissa = "00" + mantissa;

    Spellings spellings;
    spellings.oracle = sign + mantissa + "e" + std::to_string(exponent);
    spellings.text = sign + mantissa;
    if (plain || (exponent == 0 && rng() % 2 == 0)) return spellings;
    static const char* const kMarkers[] = {"E", "e", "D", "d", "Q", "q", ""};
    std::string marker = kMarkers[rng() % 7];
    std::string exponent_sign = exponent < 0 ? "-" : (marker.empty() || rng() % 2 == 0 ? "+" : "");
    std::string exponent_digits = std::to_string(std::abs(exponent));
    if (rng() % 8 == 0) exponent_digits = "0" + exponent_digits;
    spellings.text += marker + exponent_sign + exponent_digits;
    return spellings;
}

void check_real_text(const Spellings& spellings, Mismatches& mismatches) {
    errno = 0;
    float expected = std::strtof(spellings.oracle.c_str(), nullptr);
    bool overflow = std::isinf(expected) && errno == ERANGE;

    float value = 0.0F;
    ValueTextResult result = parse_real_text(spellings.text, value);
    bool agrees = overflow ? result == ValueTextResult::out_of_range
                           : result == ValueTextResult::ok &&
                                 std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(expected);
    if (!agrees) {
        mismatches.add("\"" + spellings.text + "\": " +
                       (result == ValueTextResult::ok ? bits_of(value) : std::string("a failure")) +
                       ", expected " + (overflow ? std::string("out of range") : bits_of(expected)));
    }

    // The reader must give the same float, and in an F8.3 field the field of that float,
    // on every path it takes: the scan of the common spellings, the field filled from the
    // decimal digits themselves, the general rules.
    float read = 0.0F;
    const int status = read_free_value(spellings.text, FreeTarget(read));
    if (overflow ? status != kOutOfRangeStatus
                 : status != 0 || std::bit_cast<std::uint32_t>(read) != std::bit_cast<std::uint32_t>(expected)) {
        mismatches.add("reader " + in_quotes(spellings.text) + ": " +
                       (status == 0 ? bits_of(read) : "exit status " + std::to_string(status)) + ", expected " +
                       (overflow ? std::string("out of range") : bits_of(expected)));
    }
    static constexpr RecordLayout kField = layout("F8.3");
    char field[8];
    const int field_status = read_free_value(spellings.text, FreeTarget(kField.steps[0], field));
    const std::string expected_field = overflow ? std::string() : oracle_f83(expected);
    if (overflow ? field_status != kOutOfRangeStatus
                 : field_status != 0 || std::string_view(field, 8) != expected_field) {
        mismatches.add("reader into F8.3 " + in_quotes(spellings.text) + ": " +
                       (field_status == 0 ? in_quotes(std::string_view(field, 8))
                                          : "exit status " + std::to_string(field_status)) +
                       ", expected " + (overflow ? std::string("out of range") : in_quotes(expected_field)));
    }
}

// The product of the leading digits by a power of five on its own, whatever the machine's
// float arithmetic: wherever it decides, it gives the nearest float or beyond the range.
void check_product(const Decimal& decimal, Mismatches& mismatches) {
    const std::size_t first = decimal.digits.find_first_not_of('0');
    if (first == std::string::npos) return;
    const std::string significant = decimal.digits.substr(first);
    const std::int64_t exponent = decimal.exponent - static_cast<std::int64_t>(decimal.digits.size() - 1);
    const std::string oracle = significant + "e" + std::to_string(exponent);
    errno = 0;
    const float expected = std::strtof(oracle.c_str(), nullptr);
    const bool overflow = std::isinf(expected) && errno == ERANGE;

    const std::size_t kept = std::min<std::size_t>(significant.size(), kProductDigits);
    const bool digits_follow = significant.find_first_not_of('0', kept) != std::string::npos;
    float value = 0.0F;
    const DigitsConversion result =
        nearest_float_by_product(std::stoull(significant.substr(0, kept)),
                                 exponent + static_cast<std::int64_t>(significant.size() - kept), digits_follow, value);
    const bool agrees = result == DigitsConversion::undecided ||
                        (overflow ? result == DigitsConversion::beyond_range
                                  : result == DigitsConversion::nearest &&
                                        std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(expected));
    if (!agrees) {
        mismatches.add("product of " + oracle + ": " +
                       (result == DigitsConversion::nearest ? bits_of(value) : std::string("beyond the range")) +
                       ", expected " + (overflow ? std::string("out of range") : bits_of(expected)));
    }
}

TEST(NumberOracle, RealTextsReadAsTheNearestFloat) {
    Mismatches mismatches;
    check_items(full_run() ? 20'000'000 : 400'000, 5, mismatches,
                [](std::uint64_t item, std::mt19937_64& rng, Mismatches& m) {
                    bool plain = false;
                    Decimal decimal = sample_decimal(item, rng, plain);
                    check_real_text(spell(decimal, plain, rng), m);
                    check_product(decimal, m);
                });

    EXPECT_EQ(mismatches.count(), 0U) << mismatches.examples();
}

// A number exactly halfway between two adjacent floats, the same a trace above it (one more
// digit) and a trace below it (its last digit cut), and the number cut to 17, 18 and 19
// digits and one unit above each cut, of both signs.
void check_around_halfway(double halfway, std::mt19937_64& rng, Mismatches& mismatches) {
    const Decimal decimal = exact_decimal(halfway);
    for (int variant = 0; variant < 9; ++variant) {
        Decimal near = decimal;
        if (variant == 1) near.digits += "1";
        if (variant == 2) near.digits.resize(near.digits.size() - 1);
        if (variant >= 3) {
            near.digits.resize(std::min<std::size_t>(near.digits.size(), 17 + (variant - 3) / 2));
            if (variant % 2 == 0) near = next_decimal(near);
        }
        for (bool negative : {false, true}) {
            near.negative = negative;
            check_real_text(spell(near, false, rng), mismatches);
        }
        check_product(near, mismatches);
    }
}

TEST(NumberOracle, RealTextsAtTheHardSpotsReadAsTheNearestFloat) {
    Mismatches mismatches;
    std::mt19937_64 rng(6);
    // Halfway below and above every power of two from the least subnormal to the largest
    // float: the ties of the shortest and of the longest digits (up to 113, below the least
    // normal), and of the subnormal steps.
    const float infinity = std::numeric_limits<float>::infinity();
    for (int power = -149; power <= 127; ++power) {
        const float at = std::ldexp(1.0F, power);
        for (float neighbour : {std::nextafter(at, 0.0F), std::nextafter(at, infinity)}) {
            check_around_halfway((static_cast<double>(at) + neighbour) / 2, rng, mismatches);
        }
    }
    // Halfway to the next power of two above the largest float: that tie is out of range,
    // anything below it the largest float.
    const double max = std::numeric_limits<float>::max();
    check_around_halfway((max + std::ldexp(1.0, 128)) / 2, rng, mismatches);

    // A million digits: a tie spelled with a million zeros after its digits, then a 1 that
    // breaks it; and the same digits after a million zeros, moved back by the exponent.
    constexpr std::size_t kMillion = 1'000'000;
    const Decimal tie = exact_decimal((1.0 + static_cast<double>(std::nextafter(1.0F, 2.0F))) / 2);
    const std::string tie_digits = tie.digits.substr(0, 1) + "." + tie.digits.substr(1);
    for (const std::string& ending : {std::string(), std::string("1")}) {
        Spellings trailing;
        trailing.text = tie_digits + std::string(kMillion, '0') + ending;
        trailing.oracle = trailing.text;
        check_real_text(trailing, mismatches);
        std::string fraction(kMillion, '0');
        fraction += tie.digits + ending;
        const std::string exponent = std::to_string(kMillion + 1);
        Spellings leading;
        leading.text.append(".").append(fraction).append("E+").append(exponent);
        leading.oracle.append("0.").append(fraction).append("e").append(exponent);
        check_real_text(leading, mismatches);
    }
    EXPECT_EQ(mismatches.count(), 0U) << mismatches.examples();
}

// ---- Thousandths cut by a power of ten -----------------------------------------------------

// The quotient by 10^k that the rounding to thousandths takes from a product by a reciprocal
// is the division's, for every k it takes: on random values below 10^19, the most digits a
// scan keeps, and on those just below a multiple of 10^k, where the product is one too many.
TEST(NumberOracle, DivisionByAPowerOfTenIsExact) {
    std::mt19937_64 rng(10);
    std::uint64_t mismatches = 0;
    for (int k = 1; k <= number_puts::kMostDroppedDigits; ++k) {
        const std::uint64_t divisor = text_words::kPowersOfTen[k];
        for (int n = 0; n < 200'000; ++n) {
            const std::uint64_t below = text_words::kPowersOfTen[19] / divisor;
            const std::uint64_t value = n % 2 == 0 ? rng() % text_words::kPowersOfTen[19]
                                                   : (rng() % below) * divisor + divisor - 1 - rng() % 3;
            if (number_puts::divide_by_power_of_ten(value, k) != value / divisor) {
                if (++mismatches <= 3) ADD_FAILURE() << value << " / 10^" << k;
            }
        }
    }
    EXPECT_EQ(mismatches, 0U);
}

// ---- Runs of reals into F8.3 fields --------------------------------------------------------

// Reals spelled as writers of other programs spell them, many to a record, read into F8.3
// fields: the field each gets, from its own digits or from its float, is the field of the
// float nearest to its text. Every float from 2^-12 up to 10^4 and its negative, or every
// 241st by default, each as a list-directed writer puts it (nine significant digits, an
// exponent below 0.1), with an exponent after two to nine digits, and with up to twelve
// decimals; and as many decimals close to halfway points between thousandths.
TEST(NumberOracle, RunsOfRealsFillTheF83FieldOfTheirFloat) {
    static constexpr RecordLayout kField = layout("F8.3");
    const std::uint32_t first = std::bit_cast<std::uint32_t>(std::ldexp(1.0F, -12));
    const std::uint32_t last = std::bit_cast<std::uint32_t>(10000.0F);
    const std::uint32_t stride = full_run() ? 1 : 241;
    constexpr std::uint64_t kChunk = 1024;  // floats a read takes
    const std::uint64_t floats = (last - first) / stride;
    Mismatches mismatches;
    const std::uint64_t chunks = (floats + kChunk - 1) / kChunk;
    check_items(chunks, 9, mismatches, [&](std::uint64_t item, std::mt19937_64& rng, Mismatches& m) {
        std::string text;
        std::vector<std::string> values;
        for (std::uint64_t n = item * kChunk; n < std::min(floats, (item + 1) * kChunk); ++n) {
            const float magnitude = std::bit_cast<float>(first + static_cast<std::uint32_t>(n) * stride);
            for (float value : {magnitude, -magnitude}) {
                char spelled[3][64];
                std::snprintf(spelled[0], sizeof spelled[0], std::fabs(value) < 0.1F ? "%.8E" : "%#.9g",
                              static_cast<double>(value));
                std::snprintf(spelled[1], sizeof spelled[1], "%.*E", 1 + static_cast<int>(rng() % 8),
                              static_cast<double>(value));
                std::snprintf(spelled[2], sizeof spelled[2], "%.*f", static_cast<int>(rng() % 13),
                              static_cast<double>(value));
                for (const char* spelling : spelled) {
                    text.append(1 + rng() % 20, ' ').append(spelling);
                    values.emplace_back(spelling);
                }
            }
            // And a decimal just below or above a point halfway between two thousandths,
            // where the digits after the thousandths are closest to deciding otherwise than
            // the float: plain and with an exponent.
            const std::string whole = std::to_string(rng() % 10'000);
            std::string fraction = std::to_string(1000 + rng() % 1000).substr(1);
            const std::size_t repeated = rng() % 7;
            if (rng() % 2 == 0) {
                fraction.append(1, '4').append(repeated, '9');
            } else {
                fraction.append(1, '5').append(repeated, '0').append(1, '1');
            }
            std::string plain(rng() % 4 == 0 ? "-" : "");
            std::string with_exponent = plain;
            plain.append(whole).append(1, '.').append(fraction);
            with_exponent.append(whole, 0, 1).append(1, '.').append(whole, 1).append(fraction).append("E+0");
            with_exponent.append(std::to_string(whole.size() - 1));
            for (const std::string& spelling : {plain, with_exponent}) {
                text.append(1 + rng() % 20, ' ').append(spelling);
                values.push_back(spelling);
            }
        }
        std::vector<std::array<char, 8>> fields(values.size());
        std::vector<FreeTarget> targets;
        for (auto& field : fields) targets.emplace_back(kField.steps[0], field.data());
        RecordReader in = RecordReader::over_bytes(text + "\r\n");
        FreeFormatReader().read(in, targets, false);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::string expected = oracle_f83(std::strtof(values[i].c_str(), nullptr));
            if (std::string_view(fields[i].data(), 8) != expected) {
                m.add(in_quotes(values[i]) + ": " + in_quotes(std::string_view(fields[i].data(), 8)) + ", expected " +
                      in_quotes(expected));
            }
        }
    });
    EXPECT_EQ(mismatches.count(), 0U) << mismatches.examples();
}

// ---- Integer value texts ----------------------------------------------------------------

TEST(NumberOracle, IntegerTextsReadTheirDigitsOrAreOutOfRange) {
    Mismatches mismatches;
    check_items(full_run() ? 20'000'000 : 300'000, 7, mismatches,
                [](std::uint64_t item, std::mt19937_64& rng, Mismatches& m) {
                    // The magnitude: anywhere in 32 bits, near the ends of the range, or longer.
                    std::uint64_t magnitude = 0;
                    switch (item % 3) {
                        case 0: magnitude = rng() % (std::uint64_t{1} << 32); break;
                        case 1: magnitude = 2147483648ULL - 4 + rng() % 8; break;
                        default: magnitude = rng() % 10'000'000'000'000ULL;
                    }
                    // Signs and zeros before it, in any order; one "-" makes it negative.
                    static const char* const kPrefixes[] = {"", "", "", "-", "+", "0", "00", "-0", "0-", "+-+", "--"};
                    std::string prefix = kPrefixes[rng() % 11];
                    std::string text = prefix + std::to_string(magnitude);
                    bool negative = prefix.find('-') != std::string::npos;
                    std::int64_t wanted = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
                    bool in_range = wanted >= std::numeric_limits<std::int32_t>::min() &&
                                    wanted <= std::numeric_limits<std::int32_t>::max();

                    std::int32_t value = 0;
                    ValueTextResult result = parse_integer_text(text, value);
                    bool agrees = in_range ? result == ValueTextResult::ok && value == wanted
                                           : result == ValueTextResult::out_of_range;
                    if (!agrees) m.add("\"" + text + "\": got " + std::to_string(value));

                    std::int32_t read = 0;
                    const int status = read_free_value(text, FreeTarget(read));
                    if (in_range ? status != 0 || read != wanted : status != kOutOfRangeStatus) {
                        m.add("reader " + in_quotes(text) + ": " +
                              (status == 0 ? "got " + std::to_string(read) : "exit status " + std::to_string(status)));
                    }
                });
    EXPECT_EQ(mismatches.count(), 0U) << mismatches.examples();
}

}  // namespace
}  // namespace korvalen::testing
