#pragma once
// The takes and stores every read set shares, each given the set's check of a record or of
// a line, or its group read: what the reads of a record layout of `Iw` and `F8.3` fields
// know of its columns (a whole record as the layout writes it, and the words a group of
// values is checked as, each value right-justified in a word of eight columns, its field's
// columns at the word's end, blanks before those of an `Iw` field narrower than eight), the
// takes of a record, of a run of records, of the values from a place in a record on and of
// a run of lines of one group each, and the stores of the words.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "textio/as_written/column_classes.h"
#include "textio/record_layout.h"
#include "textio/layout_columns.h"
#include "textio/free_format.h"
#include "textio/record_reader.h"
#include "textio/as_written/written_fields.h"

namespace korvalen::as_written {

// The columns looked at at once: a whole record, or where the values of a group are found.
constexpr std::size_t kWindow = 64;
static_assert(RecordReader::kReadablePastRecord + 1 >= kWindow,
              "a window from anywhere in a record stays within what a record reader lets be read");

// The group's fields are what a group read fills from the words.
template <const RecordLayout& Layout>
constexpr bool has_written_fields() {
    for (std::size_t i = 0; i < Layout.size; ++i) {
        const LayoutStep& step = Layout.steps[i];
        bool integer = step.op == LayoutOp::integer && step.width <= 8;
        bool f8_3 = step.op == LayoutOp::real && step.width == 8 && step.decimals == 3;
        if (!integer && !f8_3) return false;
    }
    return true;
}

// The columns of a whole record as `Layout` writes it.
template <const RecordLayout& Layout>
constexpr WrittenColumns record_columns() {
    WrittenColumns columns;
    for (std::size_t i = 0; i < Layout.size; ++i) {
        const LayoutStep& step = Layout.steps[i];
        std::size_t at = offset_of(Layout, i);
        columns.blank |= columns_below(at) & ~columns_below(at - step.skip_before);
        if (step.op == LayoutOp::integer) {
            add_integer_field(columns, at, step.width);
        } else {
            add_f8_3_field(columns, at);
        }
    }
    return columns;
}

// The columns of each field of `record`, spelled as `Layout` writes it, at its target; the
// whole record in one copy where the targets are the fields of one record.
template <const RecordLayout& Layout, std::size_t Index>
void copy_field(const char* record, const FreeTarget& target) {
    std::memcpy(target.place, record + offset_of(Layout, Index), Layout.steps[Index].width);
}

template <const RecordLayout& Layout, std::size_t... Index>
void copy_fields(const char* record, const FreeTarget* targets, std::index_sequence<Index...>) {
    if (targets[0].group_is_record) {
        std::memcpy(static_cast<char*>(targets[0].place) - offset_of(Layout, 0), record, record_length(Layout));
        return;
    }
    (copy_field<Layout, Index>(record, targets[Index]), ...);
}

// A check of whether the record at `record`, as long as its layout's record, is spelled
// exactly as the layout writes it.
using RecordCheck = bool (*)(const char* record);

// Takes `record`, one read by a RecordReader, for `targets`, whose first starts a group of
// targets for the fields of `Layout`, when `IsAsWritten` finds it exactly what `Layout`
// writes for them: returns the number of targets filled, one per field, or 0 when the
// record must be read otherwise.
template <const RecordLayout& Layout, RecordCheck IsAsWritten>
[[gnu::always_inline]] inline std::size_t take_record_as_written(std::string_view record,
                                                                 std::span<const FreeTarget> targets) {
    constexpr std::size_t kFields = Layout.size;
    static_assert(record_length(Layout) <= kWindow, "a record the window covers");
    static_assert(has_written_fields<Layout>(), "the fields are Iw fields of up to 8 columns and F8.3 fields");
    if (record.size() != record_length(Layout) || targets.size() < kFields) return 0;
    if (!IsAsWritten(record.data())) return 0;
    copy_fields<Layout>(record.data(), targets.data(), std::make_index_sequence<kFields>{});
    return kFields;
}

// [R2] Takes the run of records from the start of `held` whose lines `IsLineAsWritten` finds
// spelled as `Layout` writes them, each ended by a carriage return and a line feed, one group
// of targets each, up to the number of groups whose records the first group says lie in a
// row as in `held`: the run is copied as one span, unless `leave_last` leaves a run that fills
// every target in `held`. See AsWrittenReads::take_record_run.
template <const RecordLayout& Layout, RecordCheck IsLineAsWritten>
[[gnu::always_inline]] inline std::size_t take_record_run_as_written(std::string_view held,
                                                                    std::span<const FreeTarget> targets,
                                                                    std::size_t& bytes, bool leave_last) {
    constexpr std::size_t kFields = Layout.size;
    constexpr std::size_t kLine = record_length(Layout) + 2;
    const FreeTarget& first = targets[0];
    if (!first.group_is_record) return 0;
    const std::size_t most =
        std::min({held.size() / kLine, targets.size() / kFields, std::size_t{first.records_in_row}});
    if (most == 0) return 0;  // held may then be empty, without even an address
    const char* line = held.data();
    const char* const lines_end = line + most * kLine;
    // The check of each line reads from the column before it to the 65th from its start,
    // within the reader's slack.
    while (line != lines_end && IsLineAsWritten(line)) line += kLine;
    bytes = static_cast<std::size_t>(line - held.data());
    const std::size_t records = bytes / kLine;
    if (!leave_last || records * kFields != targets.size()) {
        std::memcpy(static_cast<char*>(first.place) - offset_of(Layout, 0), held.data(), bytes);
    }
    return records;
}

// Takes a group whose text from `window` on is its record as `Layout` writes it, fields and
// blanks alike, followed by a blank or the record's end, as where records as written are
// laid end to end on one line: the record's text is copied whole. `text` is where the
// group's first value starts, after the blanks from `window` on. Cheap tests go first, so
// that text spaced otherwise costs little more: blanks in the first field before its value
// (so a value that fills the field is left to the other group reads), and the point of an
// `F8.3` value four columns before the field's end.
template <const RecordLayout& Layout, RecordCheck IsAsWritten>
[[gnu::always_inline]] inline bool take_record_at_window(const char* window, const char* text, const char* end,
                                                        const FreeTarget* targets) {
    constexpr std::size_t kLength = record_length(Layout);
    constexpr std::size_t kFirst = offset_of(Layout, 0);
    constexpr LayoutStep kFirstStep = Layout.steps[0];
    const std::size_t blanks = static_cast<std::size_t>(text - window);
    if (blanks - (kFirst + 1) >= kFirstStep.width - 1) return false;  // not within kFirst + 1 .. kFirst + width - 1
    if (kFirstStep.op == LayoutOp::real && window[kFirst + kFirstStep.width - 4] != '.') return false;
    if (static_cast<std::size_t>(end - window) < kLength) return false;
    if (window[kLength] != ' ' && window + kLength != end) return false;
    if (!IsAsWritten(window)) return false;
    copy_fields<Layout>(window, targets, std::make_index_sequence<Layout.size>{});
    return true;
}

// Whether the text from `window` on is a record as written followed by a blank or the
// record's end: where records as written lie end to end, each starts where the one before
// ends, so no blanks are passed over to find it, and the record check alone tells whether
// it is one.
template <const RecordLayout& Layout, RecordCheck IsAsWritten>
[[gnu::always_inline]] inline bool is_record_end_to_end(const char* window, const char* end) {
    constexpr std::size_t kLength = record_length(Layout);
    return static_cast<std::size_t>(end - window) >= kLength && (window[kLength] == ' ' || window + kLength == end) &&
           IsAsWritten(window);
}

// Takes the records as written that follow the one before, from `window` on, each as
// take_record_at_window takes a record, for the groups from `group` on up to `groups_end`
// (is_record_end_to_end). Returns the end of the last record taken.
template <const RecordLayout& Layout, RecordCheck IsAsWritten>
[[gnu::always_inline]] inline const char* take_records_end_to_end(const char* window, const char* end,
                                                                  const FreeTarget*& group,
                                                                  const FreeTarget* groups_end) {
    constexpr std::size_t kLength = record_length(Layout);
    while (group != groups_end && group->starts_group && is_record_end_to_end<Layout, IsAsWritten>(window, end)) {
        copy_fields<Layout>(window, group, std::make_index_sequence<Layout.size>{});
        window += kLength;
        group += Layout.size;
    }
    return window;
}

// Where the blanks before the group whose first value is at `text` begin: a record's text
// starts there if any. Before a record's first character lies its reader's line feed or
// cleared room, never a blank.
template <const RecordLayout& Layout>
[[gnu::always_inline]] inline const char* window_before(const char* text) {
    constexpr std::size_t kLeadingBlanks = offset_of(Layout, 0) + Layout.steps[0].width - 1;
    static_assert(kLeadingBlanks <= RecordReader::kReadableBeforeRecord, "the blanks before a record's text");
    const char* window = text;
    while (window != text - kLeadingBlanks && window[-1] == ' ') --window;
    return window;
}

// A take of one group of values from `text` on, for the group of targets from `targets` on:
// true, with the length of its text, when it fills them (each set's group read).
using GroupTake = bool (*)(const char* text, const char* end, const FreeTarget* targets, unsigned& length);

// Takes the values from `text` (not a blank or a tab) on, up to `end` (the end of a record
// read by a RecordReader), for `targets`, whose first starts a group of targets for the
// fields of `Layout`, group by group for as long as the values are spelled as those fields
// write them and parted by blanks alone: returns the number of targets filled (0 when the
// first group must be read value by value), and moves `text` past their values and the
// blanks after them. `TakeGroup`, the set's group read, takes each group where the
// group's text is not its record as written (take_record_at_window, with `IsAsWritten`,
// and take_records_end_to_end for the records as written that follow such a record).
template <const RecordLayout& Layout, GroupTake TakeGroup, RecordCheck IsAsWritten>
std::size_t take_values_as_written(const char*& text, const char* end, std::span<const FreeTarget> targets) {
    constexpr std::size_t kFields = Layout.size;
    constexpr std::size_t kLength = record_length(Layout);
    // Kept in locals, which the stores to the targets cannot change.
    const char* at = text;
    const FreeTarget* group = targets.data();
    // Groups start kFields targets apart, as long as a whole group is left.
    const FreeTarget* const groups_end = targets.data() + (targets.size() / kFields) * kFields;
    const char* window = window_before<Layout>(at);
    unsigned length = 0;
    while (at != end && group != groups_end && group->starts_group) {
        if (take_record_at_window<Layout, IsAsWritten>(window, at, end, group)) {
            group += kFields;
            at = take_records_end_to_end<Layout, IsAsWritten>(window + kLength, end, group, groups_end);
        } else if (TakeGroup(at, end, group, length)) {
            group += kFields;
            at += length;
        } else {
            break;
        }
        window = at;
        while (*at == ' ') ++at;  // the record's end character is no blank
    }
    text = at;
    return static_cast<std::size_t>(group - targets.data());
}

// A take of the one group of values on a line, from `text`, its first value, on, given the
// line's columns from there: true, with the length of the group's text, when it fills the
// targets from `targets` on.
using LineGroupTake = bool (*)(const char* text, const PortableColumns::LineColumns& line, const FreeTarget* targets,
                               unsigned& length);

// Takes the one group of values on a line from `text`, its first value, on, as
// take_values_as_written takes the group there: its record as written at its window, or
// `TakeLineGroup` (a LineGroupTake), or where that is nullptr `TakeGroup` up to the line's end.
template <const RecordLayout& Layout, GroupTake TakeGroup, RecordCheck IsAsWritten, auto TakeLineGroup>
[[gnu::always_inline]] inline bool take_line_group(const char* text, const PortableColumns::LineColumns& line,
                                                   const FreeTarget* group) {
    if (take_record_at_window<Layout, IsAsWritten>(window_before<Layout>(text), text, text + line.length, group)) {
        return true;
    }
    unsigned length = 0;
    // Told apart by type: a function's address is no constant to compare in every build.
    if constexpr (std::is_null_pointer_v<decltype(TakeLineGroup)>) {
        return TakeGroup(text, text + line.length, group, length);
    } else {
        static_assert(std::is_convertible_v<decltype(TakeLineGroup), LineGroupTake>);
        return TakeLineGroup(text, line, group, length);
    }
}

// [R4] Takes the lines from the start of `held`, the bytes a reader holds from its next
// record on, that each hold one group's values as take_values_as_written takes them
// (take_line_group, `TakeLineGroup` where the set has one), with blanks before and after
// them, and end in a line feed or a carriage return and a line feed: one group of targets
// each from the first of `targets` on, line after line, up to the first line that
// is not so, the last whole group of targets, or the first line `held` does not hold whole.
// A line is taken only when it holds as many values as a group, so that a group taken ends
// at the line's end and a line that holds more is left to be read as it is, its targets
// untouched. A line as long as the group's record is left to the reads of records as
// written, which take a run of them in one copy. See AsWrittenReads::take_group_lines.
template <const RecordLayout& Layout, GroupTake TakeGroup, RecordCheck IsAsWritten, auto TakeLineGroup = nullptr>
std::size_t take_group_lines_as_written(std::string_view held, std::span<const FreeTarget> targets,
                                        std::size_t& lines, std::size_t& bytes) {
    constexpr std::size_t kFields = Layout.size;
    const FreeTarget* group = targets.data();
    const FreeTarget* const groups_end = targets.data() + (targets.size() / kFields) * kFields;
    lines = bytes = 0;
    if (held.empty()) return 0;  // held may then be without even an address
    const char* const held_end = held.data() + held.size();
    const char* line = held.data();
    while (group != groups_end && group->starts_group) {
        // Past the held bytes lies the reader's cleared slack, which ends a run of blanks, and
        // each look at 64 columns from the first value on stays within it.
        const char* text = line;
        while (*text == ' ') ++text;
        // The line ends at its first character below a blank, within the 64 columns where a
        // group's values end: no group read takes one before it.
        const PortableColumns::LineColumns columns = PortableColumns().line_columns(text);
        const char* const line_end = text + columns.length;
        const std::size_t feed_at = *line_end == '\r' ? 1 : 0;
        if (line_end + feed_at >= held_end || line_end[feed_at] != '\n') break;
        if (static_cast<std::size_t>(line_end - line) == record_length(Layout)) break;
        const std::uint64_t values = ~columns.blanks & columns_below(columns.length);
        if (!PortableColumns::exactly(values & ~(values << 1), static_cast<int>(kFields))) break;
        if (!take_line_group<Layout, TakeGroup, IsAsWritten, TakeLineGroup>(text, columns, group)) break;
        group += kFields;
        line = line_end + feed_at + 1;
    }
    const std::size_t taken = static_cast<std::size_t>(group - targets.data());
    lines = taken / kFields;
    bytes = static_cast<std::size_t>(line - held.data());
    return taken;
}

// [R3] Takes records as written laid end to end on one line from the group whose first value
// is at `text` on, for `targets`, whose first starts a group of targets for the fields of
// `Layout`, as take_values_as_written takes them, up to the number of groups whose records
// the first group says lie in a row. A run that fills every target given is only checked:
// its text is left where it is, in `held` (its records and the characters from one's start
// to the next's), for the caller to copy once to where it goes. A shorter run is copied to
// its targets. Returns the number of targets filled (0 when the first group is no record as
// written) and moves `text` past their text and the blanks after it.
template <const RecordLayout& Layout, RecordCheck IsAsWritten>
std::size_t take_records_in_line_as_written(const char*& text, const char* end, std::span<const FreeTarget> targets,
                                            HeldRecords& held) {
    constexpr std::size_t kFields = Layout.size;
    constexpr std::size_t kLength = record_length(Layout);
    const FreeTarget& first = targets[0];
    if (!first.group_is_record || targets.size() < kFields) return 0;
    const std::size_t most = std::min(targets.size() / kFields, std::size_t{first.records_in_row});
    // The blanks before the first value are the record's own, those before its first field
    // and those of that field before its value; a value that fills its field, such as a
    // missing one, is taken too. The point of an `F8.3` first value is tested first, as
    // take_record_at_window does, so that text spaced otherwise costs little.
    constexpr std::size_t kFirst = offset_of(Layout, 0);
    constexpr LayoutStep kFirstStep = Layout.steps[0];
    const char* const start = window_before<Layout>(text);
    if (static_cast<std::size_t>(text - start) < kFirst) return 0;
    if (kFirstStep.op == LayoutOp::real && start[kFirst + kFirstStep.width - 4] != '.') return 0;
    // The records that lie whole before `end` are checked one after another; each that is
    // one starts with its leading blank, so only the last needs the look at the column after
    // it: a blank, or the end of the record or of its line (which `end` may lie past, where
    // the line's end has not been looked for).
    static_assert(kFirst >= 1, "a record as written starts with a blank");
    const char* const most_end =
        start + std::min(most, static_cast<std::size_t>(end - start) / kLength) * kLength;
    const char* window = start;
    while (window != most_end && IsAsWritten(window)) window += kLength;
    if (window != start && window[0] != ' ' && window[0] != '\r' && window[0] != '\n' && window != end) {
        window -= kLength;
    }
    if (window == start) return 0;
    const std::size_t records = static_cast<std::size_t>(window - start) / kLength;
    held.records = 0;
    if (records * kFields == targets.size()) {
        held.records = records;
        held.text = std::string_view(start, records * kLength);
        held.spacing = kLength;
    } else {
        for (std::size_t r = 0; r < records; ++r) {
            copy_fields<Layout>(start + r * kLength, targets.data() + r * kFields, std::make_index_sequence<kFields>{});
        }
    }
    while (*window == ' ') ++window;  // the record's end character is no blank
    text = window;
    return records * kFields;
}

// The columns of the eight words of a group, as `Layout`'s fields write them.
template <const RecordLayout& Layout>
constexpr WrittenColumns word_columns() {
    WrittenColumns columns;
    for (std::size_t i = 0; i < Layout.size; ++i) {
        const LayoutStep& step = Layout.steps[i];
        std::size_t at = 8 * i;
        if (step.op == LayoutOp::integer) {
            columns.blank |= columns_below(at + 8 - step.width) & ~columns_below(at);
            add_integer_field(columns, at + 8 - step.width, step.width);
        } else {
            add_f8_3_field(columns, at);
        }
    }
    return columns;
}

// [G6] ".000" in the last four columns of a word. A real spelled with fewer than three
// decimals is written with zeros after them, and one without a point with ".000" after its
// digits ("89.7" as "89.700", "9999" as "9999.000"): its word is the value moved as many
// columns towards the word's start as its text lacks, 0 to 4, and those last columns of
// ".000" after it.
inline constexpr std::uint64_t kPointAndZeros = 0x3030302E00000000;

// The first `count` columns of `word` (first column lowest) at `to`, in their order.
[[gnu::always_inline]] inline void store_columns(char* to, std::uint64_t word, std::size_t count) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(to, &word, count);
}

// Word `Index` as the columns of its field, at its target.
template <const RecordLayout& Layout, std::size_t Index>
[[gnu::always_inline]] inline void store_word(std::uint64_t word, const FreeTarget& target) {
    constexpr std::size_t kWidth = Layout.steps[Index].width;
    store_columns(static_cast<char*>(target.place), word >> (8 * (8 - kWidth)), kWidth);
}

// Where word `Index` goes whole in a record: its field's columns where they are in the
// record and the word's blanks in the columns before them.
template <const RecordLayout& Layout, std::size_t Index>
constexpr std::size_t word_offset_in_record() {
    constexpr std::size_t kEnd = offset_of(Layout, Index) + Layout.steps[Index].width;
    static_assert(kEnd >= 8, "a word ends at its field's end within the record");
    return kEnd - 8;
}

template <const RecordLayout& Layout, std::size_t Index>
[[gnu::always_inline]] inline void store_word_in_record(std::uint64_t word, char* record) {
    store_columns(record + word_offset_in_record<Layout, Index>(), word, sizeof word);
}

// The words at their targets. Where those are the fields of one record, each word is
// stored whole, and its blanks cover columns before its field: the blanks between fields,
// or an earlier field's columns. The words are therefore stored from the last to the
// first, each earlier field after the blanks that covered it.
template <const RecordLayout& Layout, std::size_t... Index>
[[gnu::always_inline]] inline void store_words(const std::uint64_t* words, const FreeTarget* targets,
                                               std::index_sequence<Index...>) {
    if (targets[0].group_is_record) {
        char* record = static_cast<char*>(targets[0].place) - offset_of(Layout, 0);
        (store_word_in_record<Layout, sizeof...(Index) - 1 - Index>(words[sizeof...(Index) - 1 - Index], record),
         ...);
        return;
    }
    (store_word<Layout, Index>(words[Index], targets[Index]), ...);
}

}  // namespace korvalen::as_written
