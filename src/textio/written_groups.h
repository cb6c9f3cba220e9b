#pragma once
// Free-format reads of targets that come in groups, one group for the fields of a record
// layout of `Iw` and `F8.3` fields (such as the station record): where the values of a
// group are spelled exactly as those fields write them, the read keeps their text as the
// targets' columns, a group at a time, instead of converting value by value. Files written
// by the program itself, or spelled the same way, take these paths for nearly every value.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "textio/column_classes.h"
#include "textio/field_format.h"
#include "textio/layout_columns.h"
#include "textio/free_format.h"
#include "textio/record_reader.h"
#include "textio/group_words.h"
#include "textio/vector_group.h"
#include "textio/written_fields.h"

namespace korvalen {

namespace written_groups_detail {

// A group's values while they are checked: each right-justified in a word of eight columns,
// its field's columns at the word's end (blanks before those of an `Iw` field narrower than
// eight), so that the group is checked as one record of eight fields of eight columns.
template <const FieldFormat& Layout>
struct GroupWords {
    std::uint64_t words[Layout.size];
    std::uint64_t too_long = 0;  // above 7 once a value is too long for its field
    std::uint64_t group_end = 0;  // the column after the group's last value
};

// Takes the next value of a group, the one that starts at the lowest column of `starts`
// and ends at the lowest of `ends`, off both, into word `Index`. Both hold a value.
template <const FieldFormat& Layout, std::size_t Index>
[[gnu::always_inline]] inline void take_word(const char* text, std::uint64_t& starts, std::uint64_t& ends,
                                             GroupWords<Layout>& group) {
    constexpr LayoutStep kStep = Layout.steps[Index];
    const std::uint64_t first = static_cast<std::uint64_t>(__builtin_ctzll(starts));
    const std::uint64_t last = static_cast<std::uint64_t>(__builtin_ctzll(ends));
    starts &= starts - 1;
    ends &= ends - 1;
    // The blanks before the value in a word of eight columns (above 7 when it is longer).
    const std::uint64_t blanks = 7 - (last - first);
    if constexpr (kStep.op == LayoutOp::integer) {
        group.too_long |= blanks + kStep.width - 8;
        group.words[Index] = written::right_justified(text + first, blanks);
    } else if (text[last] != '.') [[likely]] {
        group.too_long |= blanks;
        group.words[Index] = written::right_justified(text + first, blanks);
    } else {  // a real ending in its point
        group.too_long |= blanks - 3;
        group.words[Index] = (written::right_justified(text + first, blanks - 3) & ~kFractionColumns) | kZeroFraction;
    }
    if constexpr (Index + 1 == Layout.size) group.group_end = last + 1;
}

template <const FieldFormat& Layout, std::size_t... Index>
[[gnu::always_inline]] inline void take_words(const char* text, std::uint64_t& starts, std::uint64_t& ends,
                                              GroupWords<Layout>& group, std::index_sequence<Index...>) {
    (take_word<Layout, Index>(text, starts, ends, group), ...);
}

// One group of values from `text` (not a blank) on, for the group of targets from
// `targets` on: true, with the length of its text, when they are all spelled as their
// fields write them and parted by blanks.
template <const FieldFormat& Layout>
[[gnu::always_inline]] inline bool take_written_group(const char* text, const char* end, const FreeTarget* targets,
                                                      unsigned& length) {
    static_assert(has_written_fields<Layout>(), "the fields are Iw fields of up to 8 columns and F8.3 fields");
    static_assert(Layout.size == 8, "a group of eight values fills the eight words");
    static constexpr written::WrittenColumns kColumns = word_columns<Layout>();
    auto fields = std::make_index_sequence<Layout.size>{};
    const BaselineColumns columns;
    std::size_t left = static_cast<std::size_t>(end - text);
    // Blanks part the values, and so does the end of the record; the last column of a full
    // window only tells where the value before it ends.
    std::uint64_t separators = columns.blanks(text) | ~columns_below(left);
    std::uint64_t values = ~separators & columns_below(kWindow - 1);
    std::uint64_t starts = values & ~(values << 1);
    std::uint64_t ends = values & ~(values >> 1);
    // A value for each field, or the group is not whole in the window. A value starts for
    // every one that ends, so neither mask runs out below.
    if (!BaselineColumns::at_least(ends, static_cast<int>(Layout.size))) return false;
    GroupWords<Layout> group;
    take_words<Layout>(text, starts, ends, group, fields);
    // Every value fits its field, and the last one ends before a separator, not where the
    // window cuts it.
    if (group.too_long > 7 || ((separators >> group.group_end) & 1) == 0) return false;
    if (!written::is_spelled_as_written(columns.words(group.words), kColumns)) return false;
    store_words<Layout>(group.words, targets, fields);
    length = static_cast<unsigned>(group.group_end);
    return true;
}

// Whether a whole record is spelled as `Layout` writes it, with the instructions every
// machine of its kind has.
template <const FieldFormat& Layout>
[[gnu::always_inline]] inline bool is_record_as_written(const char* record) {
    static constexpr written::WrittenColumns kColumns = record_columns<Layout>();
    return written::is_spelled_as_written(BaselineColumns().classes(record, record_length(Layout)), kColumns);
}

template <const FieldFormat& Layout>
std::size_t take_written_record(std::string_view record, std::span<const FreeTarget> targets) {
    return take_record_as_written<Layout, is_record_as_written<Layout>>(record, targets);
}

// Takes the run of records from the start of `held` that are each spelled as `Layout` writes
// them (`IsAsWritten`) and ended by a carriage return and a line feed, one group of targets
// each, where each group's record follows the one before in the targets' memory as in
// `held`: the run is copied as one span. See WrittenGroups::take_record_run.
template <const FieldFormat& Layout, RecordCheck IsAsWritten>
[[gnu::always_inline]] inline std::size_t take_record_run_as_written(std::string_view held,
                                                                    std::span<const FreeTarget> targets,
                                                                    std::size_t& bytes) {
    constexpr std::size_t kFields = Layout.size;
    constexpr std::size_t kLine = record_length(Layout) + 2;
    const std::size_t most = std::min(held.size() / kLine, targets.size() / kFields);
    if (most == 0) return 0;
    const char* line = held.data();
    char* const first_record = static_cast<char*>(targets[0].place) - offset_of(Layout, 0);
    std::size_t records = 0;
    // The check of each record reads 64 columns from its start, within the reader's slack.
    while (records < most && line[kLine - 2] == '\r' && line[kLine - 1] == '\n' &&
           static_cast<char*>(targets[records * kFields].place) == first_record + records * kLine + offset_of(Layout, 0) &&
           targets[records * kFields].group_is_record && IsAsWritten(line)) {
        ++records;
        line += kLine;
    }
    bytes = records * kLine;
    std::memcpy(first_record, held.data(), bytes);
    return records;
}

// A take of one group, as take_written_group.
using GroupTake = bool (*)(const char* text, const char* end, const FreeTarget* targets, unsigned& length);

// Takes a group whose text from `window` on is its record as `Layout` writes it, fields and
// blanks alike, followed by a blank or the record's end, as where records as written are
// laid end to end on one line: the record's text is copied whole. `text` is where the
// group's first value starts, after the blanks from `window` on. Cheap tests go first, so
// that text spaced otherwise costs little more: blanks in the first field before its value
// (so a value that fills the field is left to the other group reads), and the point of an
// `F8.3` value four columns before the field's end.
template <const FieldFormat& Layout, RecordCheck IsAsWritten>
[[gnu::always_inline]] inline bool take_window_as_written(const char* window, const char* text, const char* end,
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

// Takes the values from `text` (not a blank or a tab) on, up to `end` (the end of a record
// read by a RecordReader), for `targets`, whose first starts a group of targets for the
// fields of `Layout`, group by group for as long as the values are spelled as those fields
// write them and parted by blanks alone: returns the number of targets filled (0 when the
// first group must be read value by value), and moves `text` past their values and the
// blanks after them. `TakeGroup` takes each group as take_written_group does, where the
// group's text is not its record as written (take_window_as_written, with `IsAsWritten`).
template <const FieldFormat& Layout, GroupTake TakeGroup, RecordCheck IsAsWritten>
std::size_t take_written_values(const char*& text, const char* end, std::span<const FreeTarget> targets) {
    constexpr std::size_t kFields = Layout.size;
    constexpr std::size_t kLength = record_length(Layout);
    constexpr std::size_t kLeadingBlanks = offset_of(Layout, 0) + Layout.steps[0].width - 1;
    static_assert(kLeadingBlanks <= RecordReader::kReadableBeforeRecord, "the blanks before a record's text");
    if (!written::kFirstCharacterLowest) return 0;
    // Kept in locals, which the stores to the targets cannot change.
    const char* at = text;
    const FreeTarget* group = targets.data();
    // Groups start kFields targets apart, as long as a whole group is left.
    const FreeTarget* const groups_end = targets.data() + (targets.size() / kFields) * kFields;
    // Where the blanks before the group at `at` begin: a record's text starts there if any.
    // Before a record's first character lies its reader's line feed or cleared room, never
    // a blank.
    const char* window = at;
    while (window != at - kLeadingBlanks && window[-1] == ' ') --window;
    unsigned length = 0;
    while (at != end && group != groups_end && group->starts_group) {
        if (take_window_as_written<Layout, IsAsWritten>(window, at, end, group)) {
            at = window + kLength;
        } else if (TakeGroup(at, end, group, length)) {
            at += length;
        } else {
            break;
        }
        group += kFields;
        window = at;
        while (*at == ' ') ++at;  // the record's end character is no blank
    }
    text = at;
    return static_cast<std::size_t>(group - targets.data());
}

template <const FieldFormat& Layout>
std::size_t take_baseline_record_run(std::string_view held, std::span<const FreeTarget> targets, std::size_t& bytes) {
    return take_record_run_as_written<Layout, is_record_as_written<Layout>>(held, targets, bytes);
}

template <const FieldFormat& Layout>
std::size_t take_baseline_values(const char*& text, const char* end, std::span<const FreeTarget> targets) {
    return take_written_values<Layout, take_written_group<Layout>, is_record_as_written<Layout>>(text, end, targets);
}

#if defined(KORVALEN_AVX2_COLUMNS)
// The same takes on machines with 32-column vectors: each group in vectors, or as
// take_written_group takes it when the vectors leave it, everything inlined into them.
template <const FieldFormat& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] inline bool take_avx2_group(
    const char* text, const char* end, const FreeTarget* targets, unsigned& length) {
    return take_vector_group<Layout>(text, end, targets, length) ||
           take_written_group<Layout>(text, end, targets, length);
}

template <const FieldFormat& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] std::size_t take_avx2_record(
    std::string_view record, std::span<const FreeTarget> targets) {
    return take_record_as_written<Layout, is_vector_record_as_written<Layout>>(record, targets);
}

template <const FieldFormat& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] std::size_t take_avx2_record_run(
    std::string_view held, std::span<const FreeTarget> targets, std::size_t& bytes) {
    return take_record_run_as_written<Layout, is_vector_record_as_written<Layout>>(held, targets, bytes);
}

template <const FieldFormat& Layout>
[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] std::size_t take_avx2_values(
    const char*& text, const char* end, std::span<const FreeTarget> targets) {
    return take_written_values<Layout, take_avx2_group<Layout>, is_vector_record_as_written<Layout>>(text, end,
                                                                                                   targets);
}
#endif

}  // namespace written_groups_detail

// The group reads for `Layout`, as a free-format reader takes them, with the instructions
// every machine of its kind has.
template <const FieldFormat& Layout>
constexpr WrittenGroups baseline_written_groups() {
    using namespace written_groups_detail;
    return {take_written_record<Layout>, take_baseline_values<Layout>, take_baseline_record_run<Layout>};
}

// The same reads, with the newer vector instructions when the machine has them: the text
// they take and what they leave are the same.
template <const FieldFormat& Layout>
WrittenGroups written_groups() {
#if defined(KORVALEN_AVX2_COLUMNS)
    using namespace written_groups_detail;
    if (machine_has_avx2()) return {take_avx2_record<Layout>, take_avx2_values<Layout>, take_avx2_record_run<Layout>};
#endif
    return baseline_written_groups<Layout>();
}

}  // namespace korvalen
