#include <string>

#include "driver/run_failure.h"
#include "textio/free_format.h"
#include "textio/common_values.h"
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

// A value text repeated over several targets, converted at most once for each kind.
struct PendingRepeat {
    std::uint64_t remaining = 0;
    bool null = false;
    std::string_view text;
    std::size_t at = 0;
    bool has_integer = false;
    bool has_real = false;
    std::int32_t integer = 0;
    float real = 0.0F;
};

const char* kind_name(ValueKind kind) { return kind == ValueKind::integer ? "an integer" : "a real"; }

void store(const Scan& scan, std::string_view text, std::size_t at, const FreeTarget& target,
           std::string& scratch) {
    ValueTextResult result;
    if (target.kind == ValueKind::integer) {
        result = parse_integer_text(text, *static_cast<std::int32_t*>(target.place));
    } else {
        result = parse_real_text(text, *static_cast<float*>(target.place), scratch);
    }
    if (result == ValueTextResult::ok) return;
    char first = text.front();
    if (first == '(') scan.fail(8, at, "value " + shown_text(text) + " is not a number");
    if (result == ValueTextResult::out_of_range) {
        scan.fail(8, at, "value " + shown_text(text) + " is outside the range of " + kind_name(target.kind));
    }
    scan.fail(4, at, "value " + shown_text(text) + " is not " + kind_name(target.kind));
}

void store_repeated(const Scan& scan, PendingRepeat& repeat, const FreeTarget& target,
                    std::string& scratch) {
    if (target.kind == ValueKind::integer) {
        if (!repeat.has_integer) store(scan, repeat.text, repeat.at, FreeTarget(repeat.integer), scratch);
        repeat.has_integer = true;
        *static_cast<std::int32_t*>(target.place) = repeat.integer;
    } else {
        if (!repeat.has_real) store(scan, repeat.text, repeat.at, FreeTarget(repeat.real), scratch);
        repeat.has_real = true;
        *static_cast<float*>(target.place) = repeat.real;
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
    if (!in.next_record(scan.record)) return end_of_file();
    const char* next = scan.record.data();
    const char* end = next + scan.record.size();
    bool comma_flag = true;
    PendingRepeat repeat;

    for (const FreeTarget& target : targets) {
        if (repeat.remaining > 0) {
            --repeat.remaining;
            if (!repeat.null) store_repeated(scan, repeat, target, scratch_);
            continue;
        }
        for (;;) {
            while (next != end && is_blank(*next)) ++next;
            if (next == end) {
                // A record end separates values like a blank.
                if (!in.next_record(scan.record)) return end_of_file();
                next = scan.record.data();
                end = next + scan.record.size();
                continue;
            }
            if (*next == ',') {
                ++next;
                if (comma_flag) break;  // a null value: the target keeps its value
                comma_flag = true;
                continue;
            }
            if (*next == '/') return FreeReadOutcome::done;
            comma_flag = false;
            const char* stop = target.kind == ValueKind::integer
                                   ? parse_common_integer(next, end, *static_cast<std::int32_t*>(target.place))
                                   : parse_common_real(next, end, *static_cast<float*>(target.place));
            if (stop != nullptr) {
                next = stop;
                break;
            }

            // Any other spelling: the value text, with a repeat count when it holds a "*".
            const char* record = scan.record.data();
            std::size_t start = static_cast<std::size_t>(next - record);
            while (next != end && !is_value_separator(*next)) ++next;
            std::string_view text(record + start, static_cast<std::size_t>(next - record) - start);
            std::size_t star = text.find('*');
            if (star == std::string_view::npos) {
                store(scan, text, start, target, scratch_);
                break;
            }
            std::uint64_t count = repeat_count(scan, text.substr(0, star), start);
            std::string_view repeated = text.substr(star + 1);
            repeat = PendingRepeat{};
            repeat.remaining = count - 1;
            if (repeated.empty()) {
                // "r*" before a blank, a tab, a comma or the record end: r null values. A
                // slash there ends the read; a blank or tab is taken with the "*".
                if (next != end && *next == '/') return FreeReadOutcome::done;
                if (next != end && is_blank(*next)) ++next;
                repeat.null = true;
                break;
            }
            if (repeated.find('*') != std::string_view::npos) {
                scan.fail(8, start + star + 1, "a repeat \"*\" has no count before it");
            }
            repeat.text = repeated;
            repeat.at = start + star + 1;
            store_repeated(scan, repeat, target, scratch_);
            break;
        }
    }
    return FreeReadOutcome::done;
}

}  // namespace korvalen
