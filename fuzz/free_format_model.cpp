/*
 * Replays a list-directed read as a plain state machine, giving the fuzz target an expected result
 * for every target and for how the read ends. A read walks the records one character at a time,
 * cuts out the text of each value, and converts it by the kind of target it lands on. Conversion
 * failures travel as exceptions and become an outcome with an exit status, while an unsettled
 * result passes on to the caller. Between reads only the index of the next record is kept, so
 * repeats and separators never carry over.
 */
#include "free_format_model.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace korvalen::fuzz_model {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// "*" is not listed, so "3*1.5" is cut out as one text and split later.
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

// Status 4 is for text that does not spell a number; 8 is for an opening parenthesis, a missing or
// non-positive repeat count, or an integer out of range.
struct Failure {
    int exit_status;
};

// Signs and zeros in any order before the first nonzero digit, then digits only.
std::int32_t integer_of(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    for (; i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == '0'); ++i) {
        negative = negative || text[i] == '-';
    }
    // Runs before the length test, so a bad character in an overlong number gives 4, not 8.
    for (std::size_t j = i; j < text.size(); ++j) {
        if (!is_digit(text[j])) throw Failure{4};
    }
    std::string_view digits = text.substr(i);
    if (digits.empty()) return 0;
    // Leading zeros are already skipped, so this counts significant digits; ten of them always fit
    // a long long.
    if (digits.size() > 10) throw Failure{8};
    long long value = std::stoll(std::string(digits));
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) throw Failure{8};
    return static_cast<std::int32_t>(value);
}

bool equals_ignoring_case(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i]) return false;
    }
    return true;
}

// Sign, digits with at most one point and at least one digit, then an exponent: E, D or Q
// in either case with an optionally signed integer, or a sign and an integer; or INF or NAN.
float real_of(std::string_view text) {
    if (equals_ignoring_case(text, "INF")) return INFINITY;
    if (equals_ignoring_case(text, "NAN")) return NAN;
    std::size_t i = 0;
    // Collects the C spelling for strtof: "1.5D3" becomes "1.5e3" and "1-2" becomes "1e-2".
    std::string normal;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    if (equals_ignoring_case(text.substr(i), "INF") || equals_ignoring_case(text.substr(i), "NAN")) {
        throw Unsettled{};  // a signed INF or NAN
    }
    bool point = false;
    bool digits = false;
    for (; i < text.size() && (is_digit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            if (point) throw Failure{4};
            point = true;
        } else {
            digits = true;
        }
        normal += text[i];
    }
    if (i < text.size()) {
        char c = text[i];
        bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
        if (!letter && c != '+' && c != '-') throw Failure{4};
        if (letter) ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size()) throw Failure{4};
        long long exponent = 0;
        for (; i < text.size(); ++i) {
            if (!is_digit(text[i])) throw Failure{4};
            // Stops growing at eight digits, which prevents overflow yet stays far outside the
            // float range.
            if (exponent < 10'000'000) exponent = exponent * 10 + (text[i] - '0');
        }
        normal += 'e' + std::to_string(negative ? -exponent : exponent);
    }
    if (!digits) throw Failure{4};
    errno = 0;
    float value = std::strtof(normal.c_str(), nullptr);
    // Underflow may also set ERANGE, but its result is finite and is kept.
    if (errno == ERANGE && std::isinf(value)) throw Unsettled{};  // beyond the float range
    return value;
}

void convert(std::string_view text, Target& target) {
    if (text.front() == '(') throw Failure{8};
    if (target.integer) {
        target.integer_value = integer_of(text);
    } else {
        target.real_value = real_of(text);
    }
}

}  // namespace

Outcome Reader::read(std::vector<Target>& targets) {
    if (next_record_ >= records_.size()) return {Ending::end_of_file};
    std::size_t r = next_record_;
    std::size_t c = 0;
    // True when no value awaits its comma, so the next comma stands for a null that leaves its
    // target unchanged: "1,,2" fills the first and third targets.
    bool comma_flag = true;
    std::size_t repeat_left = 0;
    std::optional<std::string_view> repeat_text;  // none: a repeated null
    auto finish = [&](Ending ending, int status = 0) {
        // Holds r by reference: whatever is left of the record where the read stopped is dropped.
        next_record_ = r + 1;
        return Outcome{ending, status};
    };
    try {
        for (Target& target : targets) {
            if (repeat_left > 0) {
                --repeat_left;
                // Converted afresh for each target, so "2*1.5" suits a real but fails with 4 on a
                // following integer.
                if (repeat_text) convert(*repeat_text, target);
                continue;
            }
            for (;;) {
                std::string_view record = records_[r];
                if (c == record.size()) {
                    // A record's end separates values but leaves comma_flag alone, so a comma
                    // opening the next record still closes the previous value.
                    if (++r == records_.size()) return finish(Ending::end_of_file);
                    c = 0;
                    continue;
                }
                char ch = record[c];
                if (is_blank(ch)) {
                    ++c;
                    continue;
                }
                if (ch == ',') {
                    ++c;
                    if (comma_flag) break;
                    comma_flag = true;
                    continue;
                }
                if (ch == '/') return finish(Ending::done);
                std::size_t start = c;
                while (c < record.size() && !ends_value(record[c])) ++c;
                std::string_view text = record.substr(start, c - start);
                comma_flag = false;
                if (text.front() == '(') throw Failure{8};  // also before a repeat count
                std::size_t star = text.find('*');
                if (star == std::string_view::npos) {
                    convert(text, target);
                    break;
                }
                std::string_view count_text = text.substr(0, star);
                if (count_text.empty()) throw Failure{8};
                std::int32_t count = integer_of(count_text);
                if (count < 1) throw Failure{8};
                std::string_view value = text.substr(star + 1);  // a further "*" in it is no number
                // The current target takes the first repetition: "3*5" leaves 2 for the targets
                // after it.
                repeat_left = static_cast<std::size_t>(count) - 1;
                if (value.empty()) {
                    if (c < record.size() && record[c] == '/') return finish(Ending::done);
                    if (c < record.size() && is_blank(record[c])) ++c;
                    repeat_text.reset();
                } else {
                    repeat_text = value;
                    convert(value, target);
                }
                break;
            }
        }
    } catch (const Failure& failure) {
        return finish(Ending::value_error, failure.exit_status);
    }
    return finish(Ending::done);
}

}  // namespace korvalen::fuzz_model
