#pragma once
// Free-format reads of targets that come in groups, one group for the fields of a record
// layout of `Iw` and `F8.3` fields (such as the station record): where the values of a
// group are spelled exactly as those fields write them, the read keeps their text as the
// targets' columns, a group at a time, instead of converting value by value. Files written
// by the program itself, or spelled the same way, take these paths for nearly every value.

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
#include "textio/written_fields.h"

namespace korvalen {

namespace written_groups_detail {

// The characters classified at once: a whole record, or a group of values.
constexpr std::size_t kWindow = 64;
static_assert(RecordReader::kReadablePastRecord + 1 >= kWindow,
              "a window from anywhere in a record stays within what a record reader lets be read");

template <const FieldFormat& Layout>
constexpr written::WrittenColumns record_columns() {
    written::WrittenColumns columns;
    for (std::size_t i = 0; i < Layout.size; ++i) {
        const LayoutStep& step = Layout.steps[i];
        std::size_t at = offset_of(Layout, i);
        columns.blank |= columns_below(at) & ~columns_below(at - step.skip_before);
        if (step.op == LayoutOp::integer) {
            written::add_integer_field(columns, at, step.width);
        } else {
            written::add_f8_3_field(columns, at);
        }
    }
    return columns;
}

// The group's fields are what the takes below fill from their text.
template <const FieldFormat& Layout>
constexpr bool has_written_fields() {
    for (std::size_t i = 0; i < Layout.size; ++i) {
        const LayoutStep& step = Layout.steps[i];
        bool integer = step.op == LayoutOp::integer && step.width <= 8;
        bool f8_3 = step.op == LayoutOp::real && step.width == 8 && step.decimals == 3;
        if (!integer && !f8_3) return false;
    }
    return true;
}

template <const FieldFormat& Layout, std::size_t Index>
void copy_field(const char* record, const FreeTarget& target) {
    std::memcpy(target.place, record + offset_of(Layout, Index), Layout.steps[Index].width);
}

template <const FieldFormat& Layout, std::size_t... Index>
void copy_fields(const char* record, const FreeTarget* targets, std::index_sequence<Index...>) {
    (copy_field<Layout, Index>(record, targets[Index]), ...);
}

// Columns where a run of `count` characters of values starts.
template <std::size_t Count>
constexpr std::uint64_t runs_of(std::uint64_t values) {
    std::uint64_t runs = values;
    for (std::size_t k = 1; k < Count; ++k) runs &= values >> k;
    return runs;
}

// Where each value of a group starts and ends: taken off `starts` and `ends`, which keep
// the columns of the values after the group.
template <std::size_t Fields>
struct ValueBounds {
    unsigned first[Fields];  // the column of each value's first character
    unsigned last[Fields];   // and of its last
    std::uint64_t real_ends = 0;  // the last columns of the values read into real fields
};

// Takes the next value's columns off `starts` and `ends`; false when there is none.
template <const FieldFormat& Layout, std::size_t Index, std::size_t Fields>
bool find_value(std::uint64_t& starts, std::uint64_t& ends, ValueBounds<Fields>& bounds) {
    if (ends == 0) return false;
    bounds.first[Index] = static_cast<unsigned>(std::countr_zero(starts));
    bounds.last[Index] = static_cast<unsigned>(std::countr_zero(ends));
    if constexpr (Layout.steps[Index].op == LayoutOp::real) bounds.real_ends |= ends & (0 - ends);
    starts &= starts - 1;
    ends &= ends - 1;
    return true;
}

template <const FieldFormat& Layout, std::size_t Fields, std::size_t... Index>
bool find_values(std::uint64_t& starts, std::uint64_t& ends, ValueBounds<Fields>& bounds,
                 std::index_sequence<Index...>) {
    return (find_value<Layout, Index>(starts, ends, bounds) && ...);
}

template <const FieldFormat& Layout, std::size_t Index, std::size_t Fields>
void copy_value(const char* text, const ValueBounds<Fields>& bounds, std::uint64_t point_ends,
                const FreeTarget& target) {
    constexpr unsigned kWidth = Layout.steps[Index].width;
    unsigned first = bounds.first[Index];
    unsigned last = bounds.last[Index];
    std::uint64_t columns;
    if constexpr (Layout.steps[Index].op == LayoutOp::integer) {
        columns = written::right_justified(text + first, last - first + 1, kWidth);
    } else {
        // A real ending in its point takes the five columns up to the point, then "000".
        constexpr std::uint64_t kZeroFraction = 0x3030300000000000;
        std::uint64_t point_last = (point_ends >> last) & 1;
        std::uint64_t kept = ~std::uint64_t{0} >> (24 * point_last);
        columns = written::right_justified(text + first, last - first + 1, kWidth - 3 * static_cast<unsigned>(point_last));
        columns = (columns & kept) | (kZeroFraction & ~kept);
    }
    std::memcpy(target.place, &columns, kWidth);
}

template <const FieldFormat& Layout, std::size_t Fields, std::size_t... Index>
void copy_values(const char* text, const ValueBounds<Fields>& bounds, std::uint64_t point_ends,
                 const FreeTarget* targets, std::index_sequence<Index...>) {
    (copy_value<Layout, Index>(text, bounds, point_ends, targets[Index]), ...);
}

// The width of the layout's integer fields, or 0 when they differ.
template <const FieldFormat& Layout>
constexpr std::size_t integer_width() {
    std::size_t width = 0;
    for (std::size_t i = 0; i < Layout.size; ++i) {
        const LayoutStep& step = Layout.steps[i];
        if (step.op != LayoutOp::integer) continue;
        if (width != 0 && step.width != width) return 0;
        width = step.width;
    }
    return width;
}

// One group of values from `text` (not a blank) on, for the group of targets from
// `targets` on: true, with the length of its text and of the blanks after it, when they are
// all spelled as written.
template <const FieldFormat& Layout>
bool take_written_group(const char* text, const char* end, const FreeTarget* targets, unsigned& length) {
    constexpr std::size_t kFields = Layout.size;
    constexpr std::size_t kIntegerWidth = integer_width<Layout>();
    static_assert(kIntegerWidth != 0, "the integer fields have one width");
    static_assert(has_written_fields<Layout>(), "the fields are Iw fields of up to 8 columns and F8.3 fields");
    auto fields = std::make_index_sequence<kFields>{};
    std::size_t left = static_cast<std::size_t>(end - text);
    ColumnClasses classes = classify_columns<kWindow / 16>(text, left < kWindow ? left : kWindow);
    // Blanks part the values, and so does the end of the record; the last column of a full
    // window only tells where the value before it ends.
    std::uint64_t separators = classes.blank | ~columns_below(left);
    std::uint64_t values = ~separators & columns_below(kWindow - 1);
    std::uint64_t starts = values & ~(values << 1);
    std::uint64_t ends = values & ~(values >> 1);

    ValueBounds<kFields> bounds;
    std::uint64_t next_starts = starts;
    std::uint64_t next_ends = ends;
    if (!find_values<Layout>(next_starts, next_ends, bounds, fields)) return false;
    const unsigned group_end = bounds.last[kFields - 1] + 1;
    const std::uint64_t group = columns_below(group_end);
    values &= group;
    starts &= group;
    ends &= group;
    const std::uint64_t digit = classes.digit;
    const std::uint64_t minus = classes.minus & group;
    const std::uint64_t point = classes.point & group;
    const std::uint64_t zero = classes.zero & group;
    const std::uint64_t real_ends = bounds.real_ends;
    // Each value is a minus or a digit, then digits, and a real has a point after a digit:
    // three digits and its end follow the point, or the point is its end ("9999.", which
    // its field writes as "9999.000"). An integer has at most its field's width, a real at
    // most eight characters, or five when it ends in its point. No zero leads a whole part
    // other than a lone zero, and no minus stands before a zero value.
    const std::uint64_t runs5 = runs_of<5>(values);
    const std::uint64_t long_ends = ends & (runs_of<kIntegerWidth + 1>(values) << kIntegerWidth);
    const std::uint64_t minus_zero = minus & (zero >> 1);
    const std::uint64_t wrong =
        (values & ~(digit | point | minus)) | (minus & ~(starts & (digit >> 1))) |
        (zero & (starts | (minus << 1)) & (digit >> 1)) | (point & ~(digit << 1)) |
        (point & ~(ends | ((digit >> 1) & (digit >> 2) & (digit >> 3) & (ends >> 3)))) |
        ((ends & (point | ((point & ~ends) << 3))) ^ real_ends) | (long_ends & ~real_ends) |
        (ends & point & (runs_of<6>(values) << 5)) | (runs5 & (runs5 >> 4)) |
        (minus_zero & ((ends >> 1) | ((point >> 2) & ((ends >> 2) | ((zero >> 3) & (zero >> 4) & (zero >> 5)))))) |
        ((~separators >> group_end) & 1);
    if (wrong != 0) return false;
    copy_values<Layout>(text, bounds, point, targets, fields);
    // Past the group and the blanks after it, to the next value in the window if there is one.
    length = next_starts != 0 ? static_cast<unsigned>(std::countr_zero(next_starts)) : group_end;
    return true;
}

}  // namespace written_groups_detail

// Takes `record`, one read by a RecordReader, for `targets`, whose first starts a group of
// targets for the fields of `Layout`, when the record is exactly what `Layout` writes for
// them: returns the number of targets filled, one per field, or 0 when the record must be
// read otherwise.
template <const FieldFormat& Layout>
std::size_t take_written_record(std::string_view record, std::span<const FreeTarget> targets) {
    using namespace written_groups_detail;
    constexpr std::size_t kFields = Layout.size;
    constexpr std::size_t kLength = record_length(Layout);
    static_assert(kLength <= kWindow, "a record the window covers");
    static_assert(has_written_fields<Layout>(), "the fields are Iw fields of up to 8 columns and F8.3 fields");
    static constexpr written::WrittenColumns kColumns = record_columns<Layout>();
    auto fields = std::make_index_sequence<kFields>{};
    if (record.size() != kLength || targets.size() < kFields) return 0;
    ColumnClasses classes = classify_columns<(kLength + 15) / 16>(record.data(), kLength);
    if (!written::is_spelled_as_written(classes, kColumns)) return 0;
    copy_fields<Layout>(record.data(), targets.data(), fields);
    return kFields;
}

// Takes the values from `text` (not a blank or a tab) on, up to `end` (the end of a record
// read by a RecordReader), for `targets`, whose first starts a group of targets for the
// fields of `Layout`, group by group for as long as the values are spelled as those fields
// write them and parted by blanks alone: returns the number of targets filled (0 when the
// first group must be read value by value), and moves `text` past their values and the
// blanks after them.
template <const FieldFormat& Layout>
std::size_t take_written_values(const char*& text, const char* end, std::span<const FreeTarget> targets) {
    using namespace written_groups_detail;
    constexpr std::size_t kFields = Layout.size;
    if (!written::kFirstCharacterLowest) return 0;
    std::size_t taken = 0;
    unsigned length = 0;
    while (text != end && targets.size() - taken >= kFields && targets[taken].starts_group &&
           take_written_group<Layout>(text, end, targets.data() + taken, length)) {
        taken += kFields;
        text += length;
        while (*text == ' ') ++text;  // the record's end character is no blank
    }
    return taken;
}

// The group reads for `Layout`, as a free-format reader takes them.
template <const FieldFormat& Layout>
constexpr WrittenGroups written_groups() {
    return {take_written_record<Layout>, take_written_values<Layout>};
}

}  // namespace korvalen
