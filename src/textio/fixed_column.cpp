/*
 * Walks the steps of a layout alongside a list of values, formatting them into records or cutting
 * them out of records. Both directions hold back skips until a field needs them, and when the
 * steps run out before the values they go on with a new record from the layout's reversion point.
 * Writing places fields in a blank buffer and commits the part used. Reading treats columns past
 * the end of a record as blanks and reports bad integers and missing records as a RunFailure.
 */
#include "textio/fixed_column.h"

#include <cstring>
#include <string>

#include "base/run_failure.h"
#include "textio/number_format.h"
#include "textio/shown_text.h"

namespace korvalen {

namespace {

// The record being written: taken with room for the longest record the layout can write,
// all blank at first, so that skips and the padding of fields need no writing.
struct RecordCursor {
    RecordWriter& out;
    std::size_t width_bound;
    char* start = nullptr;
    char* next = nullptr;

    // Calls to begin and end must alternate. The width bound has to cover the longest record,
    // because `next` is moved forward without a check.
    void begin() {
        out.begin_record();
        start = next = out.room(width_bound);
        std::memset(start, ' ', width_bound);
    }
    void end() {
        // Only the columns up to `next` are kept, so the unused blanks after the last field or
        // text never reach the record.
        out.commit(static_cast<std::size_t>(next - start));
        out.end_record();
    }
};

// Places the value's field at `place`, whose `step.width` columns already hold blanks.
void place_value(char* place, const LayoutStep& step, const FieldValue& value) {
    switch (step.op) {
        case LayoutOp::integer: fill_integer_field(value.integer, step.width, place); break;
        case LayoutOp::real: fill_real_field(value.real, step.width, step.decimals, place); break;
        default: {
            // A shorter value is right-justified; a longer one gives its first characters.
            std::size_t length = value.text.size() < step.width ? value.text.size() : step.width;
            // In a field of width 5, "AB" lands at offset 3 after three blanks, while an
            // eight-character value gives its first five at offset 0.
            std::memcpy(place + (step.width - length), value.text.data(), length);
        }
    }
}

enum class IntegerFieldResult { ok, invalid_character, out_of_range };

// An integer field: blanks are passed over anywhere; before the first significant digit so
// are zeros and plus signs, and a minus sign makes the value negative.
IntegerFieldResult parse_integer_field(std::string_view text, std::int32_t& value) {
    // A field of blanks gives 0, "1 2" gives 12 and "0-5" gives -5, because the leading zero is
    // not yet significant; "5-" is invalid.
    bool negative = false;
    bool significant = false;
    bool too_large = false;  // the scan goes on: an invalid character further on is the failure
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (c == ' ') continue;
        if (c >= '0' && c <= '9') {
            significant = significant || c != '0';
            if (!too_large) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
            // Once past 2^31 the magnitude stops growing, so a long run of digits cannot wrap
            // around to a value that looks valid.
            too_large = too_large || magnitude > 2147483648ULL;
            continue;
        }
        if (significant || (c != '+' && c != '-')) return IntegerFieldResult::invalid_character;
        negative = negative || c == '-';
    }
    // 2^31 itself fits only with a minus sign: "-2147483648" is accepted and "2147483648" is out
    // of range.
    if (too_large || (!negative && magnitude == 2147483648ULL)) return IntegerFieldResult::out_of_range;
    // Negating in unsigned arithmetic avoids signed overflow for 2^31, whose low 32 bits are the
    // smallest 32-bit integer.
    value = negative ? static_cast<std::int32_t>(0 - magnitude) : static_cast<std::int32_t>(magnitude);
    return IntegerFieldResult::ok;
}

// Columns are counted from 1 in messages: a field of width 4 at offset 6 is shown as "columns
// 7-10".
std::string field_place(const RecordReader& in, std::size_t first_column, std::size_t width) {
    return in.label() + ", record " + std::to_string(in.record_number()) + ", columns " +
           std::to_string(first_column) + "-" + std::to_string(first_column + width - 1);
}

std::string_view columns_of(std::string_view record, std::size_t start, std::size_t width) {
    // substr throws when the start lies beyond the record, so that case returns an empty text
    // here; a field that begins inside a short record is merely cut.
    if (start >= record.size()) return {};
    return record.substr(start, width);
}

void take_record(RecordReader& in, std::string_view& record) {
    // read_fixed gets its records here alone, so running out of file in the middle of a layout is
    // always a failure, not a quiet end.
    if (!in.next_record(record)) {
        throw RunFailure(FailureKind::early_end_of_file,
                         in.label() + " ended after record " + std::to_string(in.record_number()) +
                             ", where another record was needed");
    }
}

void read_field(const RecordReader& in, const LayoutStep& step, std::string_view record,
                std::size_t start, const FieldTarget& target) {
    std::string_view text = columns_of(record, start, step.width);
    if (step.op == LayoutOp::character) {
        // The last `length` of the field's columns; columns beyond the record read as blanks.
        std::size_t from = step.width > target.length ? step.width - target.length : 0;
        // With width 10 and length 8, `from` is 2 and the last eight columns are taken. With width
        // 5 and length 8, the five columns are followed by three blanks.
        std::string_view source =
            from < text.size() ? text.substr(from, target.length) : std::string_view{};
        source.copy(target.text, source.size());  // may be empty, with no data behind it
        std::memset(target.text + source.size(), ' ', target.length - source.size());
        return;
    }
    switch (parse_integer_field(text, *target.integer)) {
        case IntegerFieldResult::ok: return;
        case IntegerFieldResult::invalid_character:
            throw RunFailure(FailureKind::invalid_character,
                             field_place(in, start + 1, step.width) +
                                 ": invalid character in integer field " + shown_text(text));
        case IntegerFieldResult::out_of_range:
            throw RunFailure(FailureKind::value_out_of_range,
                             field_place(in, start + 1, step.width) + ": integer field " + shown_text(text) +
                                 " is outside the 32-bit range");
    }
}

}  // namespace

void write_fixed(RecordWriter& out, const RecordLayout& layout,
                 std::initializer_list<FieldValue> values) {
    const FieldValue* next = values.begin();
    RecordCursor record{out, layout.record_width_bound};
    // Columns skipped but not yet added to the record. They count only when a field or text
    // follows, so skips at the end of a record do not lengthen it.
    std::size_t pending_skip = 0;
    std::size_t step_index = 0;
    // Without this flag, a repeated part that holds no field would use up no values and the loop
    // would write records forever.
    bool placed_since_reversion = false;
    record.begin();
    for (;;) {
        if (step_index == layout.size) {
            // A layout with no field from its reversion point on cannot take the values left.
            if (next == values.end() || !placed_since_reversion) break;
            record.end();
            record.begin();
            pending_skip = 0;
            step_index = layout.reversion;
            placed_since_reversion = false;
            continue;
        }
        const LayoutStep& step = layout.steps[step_index++];
        switch (step.op) {
            case LayoutOp::skip: pending_skip += step.width; break;
            case LayoutOp::text:
                record.next += pending_skip + step.skip_before;
                pending_skip = 0;
                std::memcpy(record.next, step.text.data(), step.text.size());
                record.next += step.text.size();
                break;
            case LayoutOp::record_break:
                // Ending a record in which nothing was placed writes an empty one, which is how
                // consecutive breaks make blank lines.
                record.end();
                record.begin();
                pending_skip = 0;
                break;
            default:
                // With no value left, the record ends before this field: texts ahead of it have
                // been written, and the steps after it are dropped.
                if (next == values.end()) {
                    record.end();
                    return;
                }
                record.next += pending_skip + step.skip_before;
                pending_skip = 0;
                place_value(record.next, step, *next++);
                record.next += step.width;
                placed_since_reversion = true;
        }
    }
    record.end();
}

void read_fixed(RecordReader& in, const RecordLayout& layout,
                std::initializer_list<FieldTarget> targets) {
    const FieldTarget* next = targets.begin();
    std::string_view record;
    // One record is taken before any step is looked at, so a call uses up a record even with no
    // targets.
    take_record(in, record);
    std::size_t position = 0;
    std::size_t pending_skip = 0;
    std::size_t step_index = 0;
    bool read_since_reversion = false;
    for (;;) {
        if (step_index == layout.size) {
            if (next == targets.end() || !read_since_reversion) return;
            take_record(in, record);
            // Offsets start again at 0 in the new record, and a skip left over from the previous
            // one is dropped.
            position = pending_skip = 0;
            step_index = layout.reversion;
            read_since_reversion = false;
            continue;
        }
        const LayoutStep& step = layout.steps[step_index++];
        switch (step.op) {
            case LayoutOp::skip: pending_skip += step.width; break;
            case LayoutOp::record_break:
                take_record(in, record);
                position = pending_skip = 0;
                break;
            case LayoutOp::text: break;  // no layout used for reading holds a text
            default:
                // Whatever is left of the current record stays unread, and the next call begins
                // with the record after it.
                if (next == targets.end()) return;
                position += pending_skip + step.skip_before;
                pending_skip = 0;
                // `position` is a zero-based offset. In the layout 2(I6,2I4,I6),I5 the fifth
                // target is read at 6 + 4 + 4 + 6 = 20, which is column 21.
                read_field(in, step, record, position, *next++);
                position += step.width;
                read_since_reversion = true;
        }
    }
}

}  // namespace korvalen
