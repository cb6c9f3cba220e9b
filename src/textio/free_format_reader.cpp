#include <optional>
#include <string>

#include "driver/run_failure.h"
#include "textio/free_format.h"
#include "textio/common_values.h"
#include "textio/number_format.h"
#include "textio/shown_text.h"
#include "textio/value_text.h"

namespace korvalen {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where a read is, for diagnostics and for fetching records.
struct Scan {
    RecordReader& in;
    std::string_view record;

    [[noreturn]] void fail(int exit_status, std::size_t at, const std::string& what) const {
        throw RunFailure(FailureKind::free_format_value_error, exit_status,
                         in.label() + ", record " + std::to_string(in.record_number()) +
                             ", column " + std::to_string(at + 1) + ": " + what);
    }
};

const char* kind_name(ValueKind kind) { return kind == ValueKind::integer ? "an integer" : "a real number"; }

// A value that begins with "(" where a number is expected.
void refuse_parenthesis(const Scan& scan, std::string_view text, std::size_t at) {
    if (text.front() == '(') scan.fail(8, at, shown_text(text) + " is not a number");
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
            write_thousandths_f8_3(static_cast<std::uint32_t>(thousandths), decimal.negative,
                                   static_cast<char*>(target.place));
            return stop;
        }
    }
    float value;
    if (!common_decimal_float(decimal, value)) return nullptr;
    put_real(target, value);
    return stop;
}

void store(const Scan& scan, std::string_view text, std::size_t at, const FreeTarget& target) {
    ValueTextResult result;
    if (target.kind == ValueKind::integer) {
        std::int32_t value = 0;
        result = parse_integer_text(text, value);
        if (result == ValueTextResult::ok) return put_integer(target, value);
    } else {
        float value = 0.0F;
        result = parse_real_text(text, value);
        if (result == ValueTextResult::ok) return put_real(target, value);
    }
    if (result == ValueTextResult::out_of_range) {
        scan.fail(8, at, shown_text(text) + " is outside the range of " + kind_name(target.kind));
    }
    scan.fail(4, at, shown_text(text) + " is not " + kind_name(target.kind));
}

// Stores one value text into every target of `targets`, converting it at most once for
// each kind.
void store_repeated(const Scan& scan, std::string_view text, std::size_t at,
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

std::uint64_t repeat_count(const Scan& scan, std::string_view count_text, std::size_t at) {
    if (count_text.empty()) scan.fail(8, at, "a repeat \"*\" has no count before it");
    std::int32_t count = 0;
    switch (parse_integer_text(count_text, count)) {
        case ValueTextResult::ok: break;
        case ValueTextResult::out_of_range:
            scan.fail(8, at, "repeat count " + shown_text(count_text) + " is outside the 32-bit range");
        case ValueTextResult::invalid_character:
            scan.fail(4, at, "repeat count " + shown_text(count_text) + " is not an integer");
    }
    if (count < 1) scan.fail(8, at, "repeat count " + shown_text(count_text) + " is below 1");
    return static_cast<std::uint64_t>(count);
}

// A value spelled otherwise than the common way, from `next` on: the general rules, with a
// repeat count when the text holds a "*". Returns the number of targets it filled or left
// null, from the first of `targets` on, or 0 when a slash after "r*" ends the read.
std::size_t read_spelled_value(const Scan& scan, const char*& next, const char* end,
                               std::span<const FreeTarget> targets) {
    const char* record = scan.record.data();
    std::size_t start = static_cast<std::size_t>(next - record);
    while (next != end && !is_value_separator(*next)) ++next;
    std::string_view text(record + start, static_cast<std::size_t>(next - record) - start);
    refuse_parenthesis(scan, text, start);
    std::size_t star = text.find('*');
    if (star == std::string_view::npos) {
        store(scan, text, start, targets.front());
        return 1;
    }
    std::uint64_t count = repeat_count(scan, text.substr(0, star), start);
    std::size_t taken = count < targets.size() ? static_cast<std::size_t>(count) : targets.size();
    std::string_view repeated = text.substr(star + 1);
    if (repeated.empty()) {
        // "r*" before a blank, a tab, a comma or the record end: r null values. A slash
        // there ends the read; a blank or tab is taken with the "*".
        if (next != end && *next == '/') return 0;
        if (next != end && is_blank(*next)) ++next;
        return taken;
    }
    // The text after "r*" is a value text for the targets, so a further "*" is a character
    // that does not belong to a number.
    refuse_parenthesis(scan, repeated, start + star + 1);
    store_repeated(scan, repeated, start + star + 1, targets.first(taken));
    return taken;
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

    // Takes the next record, and records whole for as long as they are spelled as their
    // group of targets writes them; false at the end of the file.
    auto start_record = [&]() {
        for (;;) {
            if (!in.next_record(scan.record)) return false;
            next = scan.record.data();
            end = next + scan.record.size();
            if (groups_.take_record == nullptr || target == last || !target->starts_group) return true;
            std::size_t taken = groups_.take_record(scan.record, std::span(target, last));
            if (taken == 0) return true;
            target += taken;
            comma_flag = false;
            next = end;
            if (target == last) return true;
        }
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
            if (!start_record()) return end_of_file();
            continue;
        }
        if (target->starts_group && groups_.take_values != nullptr) {
            std::size_t taken = groups_.take_values(next, end, std::span(target, last));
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
