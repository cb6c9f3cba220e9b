#pragma once
// The portable read set, with the instructions every machine of its kind has: a group's
// values are taken one by one into eight words, each right-justified, and the words are
// checked together against the columns their fields write. Every machine runs it; the
// vector sets (avx2_group_read.h, avx512_group_read.h) apply the same rules and leave the
// groups they do not take to its group read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "textio/free_format.h"
#include "textio/record_layout.h"
#include "textio/text_words.h"
#include "textio/as_written/column_classes.h"
#include "textio/as_written/portable_check.h"
#include "textio/as_written/shared_takes.h"
#include "textio/as_written/written_fields.h"

namespace korvalen::as_written {

// A group's values while they are checked: each right-justified in a word of eight columns,
// its field's columns at the word's end (blanks before those of an `Iw` field narrower than
// eight), so that the group is checked as one record of eight fields of eight columns.
template <const RecordLayout& Layout>
struct GroupWords {
    std::uint64_t words[Layout.size];
    std::uint64_t too_long = 0;  // above 7 once a value is too long for its field
    std::uint64_t group_end = 0;  // the column after the group's last value
};

// Takes the next value of a group, the one that starts at the lowest column of `starts`
// and ends at the lowest of `ends`, off both, into word `Index`. Both hold a value.
template <const RecordLayout& Layout, std::size_t Index>
[[gnu::always_inline]] inline void take_word(const char* text, std::uint64_t& starts, std::uint64_t& ends,
                                             GroupWords<Layout>& group) {
    constexpr LayoutStep kStep = Layout.steps[Index];
    const std::uint64_t first = static_cast<std::uint64_t>(__builtin_ctzll(starts));
    const std::uint64_t last = static_cast<std::uint64_t>(__builtin_ctzll(ends));
    starts &= starts - 1;
    ends &= ends - 1;
    // [G3] The blanks before the value in a word of eight columns ([G4]: above 7 when it is
    // longer).
    const std::uint64_t blanks = 7 - (last - first);
    if constexpr (kStep.op == LayoutOp::integer) {
        group.too_long |= blanks + kStep.width - 8;  // [G5]
        group.words[Index] = right_justified(text + first, blanks);
    } else {
        // [G6] The columns the real lacks: its point stands in the word's column 4 when it
        // has three decimals, further on with fewer, and in column 8 past the word without a
        // point (a point before column 4, of four decimals or more, is left for the check).
        const std::uint64_t word = right_justified(text + first, blanks);
        if (((word >> 32) & 0xFF) == '.') [[likely]] {
            group.too_long |= blanks;
            group.words[Index] = word;
        } else {
            const unsigned point = text_words::columns_before(text_words::columns_holding(word, '.'));
            const unsigned missing = point > 4 ? point - 4 : 0;
            group.too_long |= blanks - missing;  // above 7 when the value no longer fits its word
            group.words[Index] =
                (word >> (8 * missing)) | (kPointAndZeros & ~(~std::uint64_t{0} >> (8 * missing)));
        }
    }
    if constexpr (Index + 1 == Layout.size) group.group_end = last + 1;
}

template <const RecordLayout& Layout, std::size_t... Index>
[[gnu::always_inline]] inline void take_words(const char* text, std::uint64_t& starts, std::uint64_t& ends,
                                              GroupWords<Layout>& group, std::index_sequence<Index...>) {
    (take_word<Layout, Index>(text, starts, ends, group), ...);
}

// One group of values from `text` (not a blank) on, for the group of targets from
// `targets` on, where `separators` marks the columns of the 64 from `text` on that part
// values: true, with the length of its text, when they are all spelled as their fields
// write them and parted by blanks.
template <const RecordLayout& Layout>
[[gnu::always_inline]] inline bool take_portable_parted_group(const char* text, std::uint64_t separators,
                                                              const FreeTarget* targets, unsigned& length) {
    static_assert(has_written_fields<Layout>(), "the fields are Iw fields of up to 8 columns and F8.3 fields");
    static_assert(Layout.size == 8, "a group of eight values fills the eight words");
    static constexpr WrittenColumns kColumns = word_columns<Layout>();
    auto fields = std::make_index_sequence<Layout.size>{};
    // [G1] The last column of a full window only tells where the value before it ends.
    std::uint64_t values = ~separators & columns_below(kWindow - 1);
    std::uint64_t starts = values & ~(values << 1);
    std::uint64_t ends = values & ~(values >> 1);
    // [G2] A value for each field, or the group is not whole in the window. A value starts
    // for every one that ends, so neither mask runs out below.
    if (!PortableColumns::at_least(ends, static_cast<int>(Layout.size))) return false;
    GroupWords<Layout> group;
    take_words<Layout>(text, starts, ends, group, fields);
    // [G4] [G5] Every value fits its field, and [G7] the last one ends before a separator, not
    // where the window cuts it.
    if (group.too_long > 7 || ((separators >> group.group_end) & 1) == 0) return false;
    if (!are_group_words_as_written<Layout, kColumns>(group.words)) return false;  // [G8] to [G11]
    store_words<Layout>(group.words, targets, fields);  // [G12]
    length = static_cast<unsigned>(group.group_end);
    return true;
}

// The same, up to `end`: [G1] blanks part the values, and so does the end of the record.
template <const RecordLayout& Layout>
[[gnu::always_inline]] inline bool take_portable_group(const char* text, const char* end, const FreeTarget* targets,
                                                       unsigned& length) {
    const std::size_t left = static_cast<std::size_t>(end - text);
    return take_portable_parted_group<Layout>(text, PortableColumns().blanks(text) | ~columns_below(left), targets,
                                              length);
}

// The same for a group that fills a line, whose blanks and end the run of lines has found
// already: the values' columns are not looked at twice.
template <const RecordLayout& Layout>
[[gnu::always_inline]] inline bool take_portable_line_group(const char* text, const PortableColumns::LineColumns& line,
                                                            const FreeTarget* targets, unsigned& length) {
    return take_portable_parted_group<Layout>(text, line.blanks | ~columns_below(line.length), targets, length);
}

// [R1] Whether a whole record is spelled as `Layout` writes it, a word at a time.
template <const RecordLayout& Layout>
[[gnu::always_inline]] inline bool is_portable_record_as_written(const char* record) {
    return is_record_as_written_in_words<Layout, false>(record);
}

// [R2] The same, with the carriage return and the line feed that end the record's line.
template <const RecordLayout& Layout>
[[gnu::always_inline]] inline bool is_portable_line_as_written(const char* line) {
    return is_record_as_written_in_words<Layout, true>(line);
}

template <const RecordLayout& Layout>
std::size_t take_portable_record(std::string_view record, std::span<const FreeTarget> targets) {
    return take_record_as_written<Layout, is_portable_record_as_written<Layout>>(record, targets);
}

template <const RecordLayout& Layout>
std::size_t take_portable_record_run(std::string_view held, std::span<const FreeTarget> targets, std::size_t& bytes,
                                     bool leave_last) {
    return take_record_run_as_written<Layout, is_portable_line_as_written<Layout>>(held, targets, bytes,
                                                                                    leave_last);
}

template <const RecordLayout& Layout>
std::size_t take_portable_values(const char*& text, const char* end, std::span<const FreeTarget> targets) {
    return take_values_as_written<Layout, take_portable_group<Layout>, is_portable_record_as_written<Layout>>(
        text, end, targets);
}

// Everything it calls inlined into its loop over the lines, the group read among it.
template <const RecordLayout& Layout>
[[gnu::flatten]] std::size_t take_portable_group_lines(std::string_view held, std::span<const FreeTarget> targets,
                                                       std::size_t& lines, std::size_t& bytes) {
    return take_group_lines_as_written<Layout, take_portable_group<Layout>, is_portable_record_as_written<Layout>,
                                       take_portable_line_group<Layout>>(held, targets, lines, bytes);
}

template <const RecordLayout& Layout>
std::size_t take_portable_records_in_line(const char*& text, const char* end, std::span<const FreeTarget> targets,
                                          HeldRecords& held) {
    return take_records_in_line_as_written<Layout, is_portable_record_as_written<Layout>>(text, end, targets, held);
}

}  // namespace korvalen::as_written
