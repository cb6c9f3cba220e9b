#include <optional>
#include <string>

#include "base/run_failure.h"
#include "textio/free_format.h"
#include "textio/common_value_text.h"
#include "textio/long_value_text.h"
#include "textio/number_format.h"
#include "textio/shown_text.h"
#include "textio/general_value_text.h"

namespace korvalen {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where a read is, for diagnostics and for fetching records: `record` is the record, or
// the piece of it that the reader last handed out.
struct Scan {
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

const char* kind_name(ValueKind kind) { return kind == ValueKind::integer ? "an integer" : "a real number"; }

// A value text held whole converts as it stands.
ValueTexts whole_text(std::string_view text) { return {text, text, text, text.size()}; }

std::string shown(const ValueTexts& text) { return shown_text(text.head, text.length); }

// Value texts longer than this are kept as their digests (LongValueText), so that the
// conversions only ever see short texts.
constexpr std::size_t kLongValueText = 256;

// A value that begins with "(" where a number is expected.
void refuse_parenthesis(const Scan& scan, const ValueTexts& text, std::uint64_t at) {
    if (text.head.front() == '(') scan.fail(8, at, shown(text) + " is not a number");
}

void put_integer(const FreeTarget& target, std::int32_t value) {
    if (target.columns == 0) {
        *static_cast<std::int32_t*>(target.place) = value;
    } else {
        format_integer_field(value, target.columns, static_cast<char*>(target.place));
    }
}

void put_real(const FreeTarget& target, float value) {
    if (target.columns == 0) {
        *static_cast<float*>(target.place) = value;
    } else {
        format_real_field(value, target.columns, target.decimals, static_cast<char*>(target.place));
    }
}

// A value in a common spelling, converted for its target; nullptr when the text is spelled
// otherwise. An `F8.3` field is filled from the decimal digits themselves when they make a
// whole number of thousandths that the field holds.
const char* put_common_value(const char* text, const char* end, const FreeTarget& target) {
    if (target.kind == ValueKind::integer) {
        std::int32_t value;
        const char* stop = parse_common_integer(text, end, value);
        if (stop != nullptr) put_integer(target, value);
        return stop;
    }
    CommonDecimal decimal;
    const char* stop = parse_common_decimal(text, end, decimal);
    if (stop == nullptr) return nullptr;
    constexpr std::uint64_t kThousandthsLimit = 10'000'000;
    if (target.columns == 8 && target.decimals == 3 && decimal.fraction_digits <= 3 &&
        decimal.digits < kThousandthsLimit) {
        static constexpr std::uint32_t kToThousandths[] = {1000, 100, 10, 1};
        std::uint64_t thousandths = decimal.digits * kToThousandths[decimal.fraction_digits];
        if (thousandths < kThousandthsLimit) {
            fill_thousandths_f8_3(static_cast<std::uint32_t>(thousandths), decimal.negative,
                                   static_cast<char*>(target.place));
            return stop;
        }
    }
    float value;
    if (!common_decimal_float(decimal, value)) return nullptr;
    put_real(target, value);
    return stop;
}

void store(const Scan& scan, const ValueTexts& text, std::uint64_t at, const FreeTarget& target) {
    ValueTextResult result;
    if (target.kind == ValueKind::integer) {
        std::int32_t value = 0;
        result = parse_integer_text(text.integer, value);
        if (result == ValueTextResult::ok) return put_integer(target, value);
    } else {
        float value = 0.0F;
        result = parse_real_text(text.real, value);
        if (result == ValueTextResult::ok) return put_real(target, value);
    }
    if (result == ValueTextResult::out_of_range) {
        scan.fail(8, at, shown(text) + " is outside the range of " + kind_name(target.kind));
    }
    scan.fail(4, at, shown(text) + " is not " + kind_name(target.kind));
}

// Stores one value text into every target of `targets`, converting it at most once for
// each kind.
void store_repeated(const Scan& scan, const ValueTexts& text, std::uint64_t at,
                    std::span<const FreeTarget> targets) {
    std::optional<std::int32_t> integer;
    std::optional<float> real;
    for (const FreeTarget& target : targets) {
        if (target.kind == ValueKind::integer) {
            if (!integer) store(scan, text, at, FreeTarget(integer.emplace()));
            put_integer(target, *integer);
        } else {
            if (!real) store(scan, text, at, FreeTarget(real.emplace()));
            put_real(target, *real);
        }
    }
}

std::uint64_t repeat_count(const Scan& scan, const ValueTexts& count_text, std::uint64_t at) {
    if (count_text.length == 0) scan.fail(8, at, "a repeat \"*\" has no count before it");
    std::int32_t count = 0;
    switch (parse_integer_text(count_text.integer, count)) {
        case ValueTextResult::ok: break;
        case ValueTextResult::out_of_range:
            scan.fail(8, at, "repeat count " + shown(count_text) + " is outside the 32-bit range");
        case ValueTextResult::invalid_character:
            scan.fail(4, at, "repeat count " + shown(count_text) + " is not an integer");
    }
    if (count < 1) scan.fail(8, at, "repeat count " + shown(count_text) + " is below 1");
    return static_cast<std::uint64_t>(count);
}

// A value text spelled otherwise than the common way, as its parts: the whole text, and
// when it holds a "*", its repeat count and the value after the first "*".
struct SpelledValue {
    ValueTexts whole;
    bool has_count = false;
    ValueTexts count;
    ValueTexts value;
    std::uint64_t at = 0;  // the columns of the record before the text
};

SpelledValue spelled_value(std::string_view text, std::uint64_t at) {
    SpelledValue spelled{whole_text(text), false, {}, {}, at};
    std::size_t star = text.find('*');
    if (star != std::string_view::npos) {
        spelled.has_count = true;
        spelled.count = whole_text(text.substr(0, star));
        spelled.value = whole_text(text.substr(star + 1));
    }
    return spelled;
}

SpelledValue spelled_value(LongValueText& text, std::uint64_t at) {
    SpelledValue spelled{text.value(), text.has_count(), {}, {}, at};
    if (spelled.has_count) {
        spelled.count = text.count();
        spelled.value = spelled.whole;
        spelled.whole.head = text.head();
        spelled.whole.length = text.length();
    }
    return spelled;
}

// Takes a value text by the general rules, with a repeat count when it holds a "*"; `next`
// is the character after it. Returns the number of targets it filled or left null, from
// the first of `targets` on, or 0 when a slash after "r*" ends the read.
std::size_t take_spelled_value(const Scan& scan, const SpelledValue& text, const char*& next, const char* end,
                               std::span<const FreeTarget> targets) {
    refuse_parenthesis(scan, text.whole, text.at);
    if (!text.has_count) {
        store(scan, text.whole, text.at, targets.front());
        return 1;
    }
    std::uint64_t count = repeat_count(scan, text.count, text.at);
    std::size_t taken = count < targets.size() ? static_cast<std::size_t>(count) : targets.size();
    if (text.value.length == 0) {
        // "r*" before a blank, a tab, a comma or the record end: r null values. A slash
        // there ends the read; a blank or tab is taken with the "*".
        if (next != end && *next == '/') return 0;
        if (next != end && is_blank(*next)) ++next;
        return taken;
    }
    // The text after "r*" is a value text for the targets, so a further "*" is a character
    // that does not belong to a number.
    const std::uint64_t value_at = text.at + text.count.length + 1;
    refuse_parenthesis(scan, text.value, value_at);
    store_repeated(scan, text.value, value_at, targets.first(taken));
    return taken;
}

// A value spelled otherwise than the common way, from `next` to the next separator or `end`.
std::size_t read_spelled_value(const Scan& scan, const char*& next, const char* end,
                               std::span<const FreeTarget> targets) {
    const char* start = next;
    while (next != end && !is_value_separator(*next)) ++next;
    std::string_view text(start, static_cast<std::size_t>(next - start));
    if (text.size() <= kLongValueText) {
        return take_spelled_value(scan, spelled_value(text, scan.column_offset(start)), next, end, targets);
    }
    LongValueText long_text;
    long_text.add(text);
    return take_spelled_value(scan, spelled_value(long_text, scan.column_offset(start)), next, end, targets);
}

}  // namespace

FreeReadOutcome FreeFormatReader::read(RecordReader& in, std::span<const FreeTarget> targets,
                                       bool accept_end_of_file) {
    Scan scan{in, {}};
    auto end_of_file = [&]() {
        if (accept_end_of_file) return FreeReadOutcome::end_of_file;
        throw RunFailure(FailureKind::early_end_of_file,
                         in.label() + " ended after record " + std::to_string(in.record_number()) +
                             ", where another value was needed");
    };
    const char* next = nullptr;
    const char* end = nullptr;
    bool comma_flag = true;
    const FreeTarget* target = targets.data();
    const FreeTarget* const last = target + targets.size();
    // Set while the text held is a piece of a record that goes on past `end`: a value may
    // then go on too, and the group reads, which take many values at once, are not tried.
    bool piece_goes_on = false;
    auto take_values = groups_.take_values;

    auto hold_piece = [&]() {
        next = scan.record.data();
        end = next + scan.record.size();
        piece_goes_on = in.record_continues();
        take_values = piece_goes_on ? nullptr : groups_.take_values;
    };
    // Takes the next record, and records whole for as long as they are spelled as their
    // group of targets writes them; false at the end of the file. Called only when no
    // piece goes on.
    auto start_record = [&]() {
        for (;;) {
            if (!in.next_record(scan.record)) return false;
            next = scan.record.data();
            end = next + scan.record.size();
            if (in.record_continues()) [[unlikely]] {
                hold_piece();
                return true;
            }
            if (groups_.take_record == nullptr || target == last || !target->starts_group) return true;
            std::size_t taken = groups_.take_record(scan.record, std::span(target, last));
            if (taken == 0) return true;
            target += taken;
            comma_flag = false;
            next = end;
            if (target == last) return true;
            // The records after one spelled as written most often are too: a run of them is
            // checked in one sweep and copied as one span.
            if (groups_.take_record_run != nullptr && target->starts_group) {
                std::size_t bytes = 0;
                const std::size_t records = groups_.take_record_run(in.held_ahead(), std::span(target, last), bytes);
                if (records != 0) {
                    in.pass_records(bytes, static_cast<std::int64_t>(records));
                    target += records * taken;
                    if (target == last) return true;
                }
            }
        }
    };
    // Takes the next piece of the record, the characters from `next` on carried into it.
    auto next_piece = [&]() {
        in.more_of_record(scan.record, static_cast<std::size_t>(end - next));
        hold_piece();
    };
    // A value text from `next` on that the piece holds only the start of: short, it is
    // carried into the next piece and read there; longer, it is taken piece by piece as
    // its digests. Returns the targets it filled or left null, as read_spelled_value does,
    // or nothing when it is to be read again in the next piece.
    auto read_value_across_pieces = [&]() -> std::optional<std::size_t> {
        const std::size_t held = static_cast<std::size_t>(end - next);
        if (held <= kLongValueText && held <= in.max_carried()) {
            next_piece();
            return std::nullopt;
        }
        const std::uint64_t at = scan.column_offset(next);
        LongValueText text;
        for (;;) {
            const char* start = next;
            while (next != end && !is_value_separator(*next)) ++next;
            text.add(std::string_view(start, static_cast<std::size_t>(next - start)));
            if (next != end || !piece_goes_on) break;
            next_piece();
        }
        return take_spelled_value(scan, spelled_value(text, at), next, end, std::span(target, last));
    };

    if (!start_record()) return end_of_file();
    while (target != last) {
        // The character past the record is neither a blank nor part of a value, so neither
        // this scan nor those of the common spellings test for the end.
        for (;;) {
            while (*next == ' ') ++next;
            if (*next != '\t') break;
            ++next;
        }
        if (next == end) {
            // A record end separates values like a blank.
            if (piece_goes_on) {
                next_piece();
            } else if (!start_record()) {
                return end_of_file();
            }
            continue;
        }
        if (piece_goes_on) [[unlikely]] {
            const char* text_end = next;
            while (text_end != end && !is_value_separator(*text_end)) ++text_end;
            if (text_end == end) {
                std::optional<std::size_t> taken = read_value_across_pieces();
                if (!taken) continue;
                if (*taken == 0) return FreeReadOutcome::done;
                target += *taken;
                comma_flag = false;
                continue;
            }
        }
        if (target->starts_group && take_values != nullptr) {
            std::size_t taken = take_values(next, end, std::span(target, last));
            if (taken != 0) {
                target += taken;
                comma_flag = false;
                continue;
            }
        }
        const char* stop = put_common_value(next, end, *target);
        if (stop != nullptr) {
            next = stop;
            comma_flag = false;
            ++target;
            continue;
        }
        // Neither common spelling takes a comma or a slash, and neither stores a value then.
        if (*next == ',') {
            ++next;
            if (comma_flag) ++target;  // a null value: the target keeps its value
            comma_flag = true;
            continue;
        }
        if (*next == '/') return FreeReadOutcome::done;
        comma_flag = false;
        std::size_t taken = read_spelled_value(scan, next, end, std::span(target, last));
        if (taken == 0) return FreeReadOutcome::done;
        target += taken;
    }
    return FreeReadOutcome::done;
}

}  // namespace korvalen
