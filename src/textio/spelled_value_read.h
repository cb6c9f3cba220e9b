#pragma once
// Values spelled otherwise than the common way, read by the general rules: a repeat count
// before a "*", null values, and the diagnostics of texts that are not numbers, each with the
// file, record and column where it stands.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/run_failure.h"
#include "textio/free_format.h"
#include "textio/long_value_text.h"
#include "textio/record_reader.h"

namespace korvalen {

// Where a read is, for diagnostics: `record` is the record, or the piece of it that the
// reader last handed out.
struct ReadPlace {
    RecordReader& in;
    std::string_view record;

    // The columns of the record before `at`, a character of `record`.
    std::uint64_t column_offset(const char* at) const {
        return in.columns_before_piece() + static_cast<std::uint64_t>(at - record.data());
    }

    [[noreturn]] void fail(int exit_status, std::uint64_t at, const std::string& what) const {
        throw RunFailure(FailureKind::free_format_value_error, exit_status,
                         in.label() + ", record " + std::to_string(in.record_number()) +
                             ", column " + std::to_string(at + 1) + ": " + what);
    }
};

// Value texts longer than this are kept as their digests (LongValueText), so that the
// conversions only ever see short texts.
inline constexpr std::size_t kLongValueText = 256;

// A value text spelled otherwise than the common way, as its parts: the whole text, and
// when it holds a "*", its repeat count and the value after the first "*".
struct SpelledValue {
    ValueTexts whole;
    bool has_count = false;
    ValueTexts count;
    ValueTexts value;
    std::uint64_t at = 0;  // the columns of the record before the text
};

SpelledValue spelled_value(LongValueText& text, std::uint64_t at);

// Takes a value text by the general rules, with a repeat count when it holds a "*"; `next`
// is the character after it. Returns the number of targets it filled or left null, from
// the first of `targets` on, or 0 when a slash after "r*" ends the read.
std::size_t take_spelled_value(const ReadPlace& place, const SpelledValue& text, const char*& next, const char* end,
                               std::span<const FreeTarget> targets);

// A value spelled otherwise than the common way, from `next` to the next separator or `end`.
std::size_t read_spelled_value(const ReadPlace& place, const char*& next, const char* end,
                               std::span<const FreeTarget> targets);

}  // namespace korvalen
