#pragma once
// Free-format records: values found by separators instead of columns on reading, and items
// written one after another on writing.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "textio/record_layout.h"
#include "textio/field_values.h"
#include "textio/record_reader.h"
#include "textio/record_writer.h"

namespace korvalen {

// What a free-format target holds.
enum class ValueKind : std::uint8_t { integer, real };

// One target of a free-format read: a 32-bit integer or a 32-bit real, held as a number
// or as the columns of the `Iw` or `Fw.d` field that it is written to, all of them written.
struct FreeTarget {
    ValueKind kind = ValueKind::integer;
    void* place = nullptr;      // set before the target is read into
    std::uint16_t columns = 0;  // nonzero for a value held as the columns of its field
    std::uint8_t decimals = 0;  // of a real held as columns
    // The first target of a group that the reader's group reads take whole (AsWrittenReads).
    bool starts_group = false;
    // Set with starts_group where the group's targets are the fields of one record, held as
    // the columns its layout writes, from the first field's on: a group read may then copy
    // the text of a record spelled as written whole, blanks between the fields included.
    bool group_is_record = false;
    // Where group_is_record is set: how many groups from this one on, this one among them,
    // hold records laid one after another in memory, each its layout's record and a line
    // end of two characters after the one before, as the lines of a text lie: a run of
    // records as written is copied into as many of them as one span. 0 where none is known.
    std::uint16_t records_in_row = 0;

    FreeTarget() = default;

    FreeTarget(std::int32_t& value) : kind(ValueKind::integer), place(&value) {}
    FreeTarget(float& value) : kind(ValueKind::real), place(&value) {}
    // The value of the integer or real field `step`, held as its columns at `field`.
    FreeTarget(const LayoutStep& step, char* field)
        : kind(step.op == LayoutOp::integer ? ValueKind::integer : ValueKind::real),
          place(field),
          columns(step.width),
          decimals(static_cast<std::uint8_t>(step.decimals)) {}
};

enum class FreeReadOutcome { done, end_of_file };

// What a read's caller may ask of it besides the targets, for targets held as the columns of
// records (a data block's stations, in one table for every input): that the records as
// written which fill the last targets be left where the reader holds them, so that they are
// copied once, from there to where they go, instead of into the targets first.
struct HeldRecords {
    // Set by the caller when some targets' columns do not hold their earlier values (their
    // records were left held by an earlier read): called once before a target held as
    // columns is filled value by value or left as it was, to put those values in place for
    // the targets from `from_target` on. The targets before it hold what this read gave them,
    // whole groups taken as written, which the earlier values must not replace.
    void (*put_earlier_values)(void* context, std::size_t from_target) = nullptr;
    void* context = nullptr;
    // Set by the read: the records left held, `records` of them for the groups of targets
    // from `first_target` on, their text valid until the reader reads again, one record
    // every `spacing` characters: each with its line end where they stand a line each, the
    // record alone where they lie end to end on one line. 0 records when none were left.
    std::size_t first_target = 0;
    std::size_t records = 0;
    std::string_view text;
    std::size_t spacing = 0;
};

// Reads that fill targets a group at a time where the text is spelled as the program
// writes the group (as_written/read_sets.h). Each is given targets from one that starts a group
// on, and returns the number of targets it filled, or 0 to have the text read value by
// value.
struct AsWrittenReads {
    // A whole record, as it starts.
    std::size_t (*take_record)(std::string_view record, std::span<const FreeTarget> targets) = nullptr;
    // The values from `text` on; moves `text` past them.
    std::size_t (*take_values)(const char*& text, const char* end, std::span<const FreeTarget> targets) = nullptr;
    // Whole records from the start of `held`, the bytes a reader holds from its next record
    // on, each a record as written ended by a carriage return and a line feed, for as long
    // as they are so and the first group's records_in_row lets: copied as one span. Returns
    // the number of records taken, each a group of targets, and sets `bytes` to their
    // length with their line ends. With `leave_last` set, a run that fills every target
    // given is only checked: its text stays in `held` for the caller to take.
    std::size_t (*take_record_run)(std::string_view held, std::span<const FreeTarget> targets,
                                   std::size_t& bytes, bool leave_last) = nullptr;
    // The values from `text` on, as take_values takes them, where they are records as
    // written laid end to end on one line: a run of them that fills every target given is
    // only checked and left in `held` (records, text and spacing) for the caller to take,
    // a shorter one taken. Moves `text` past them.
    std::size_t (*take_records_in_line)(const char*& text, const char* end, std::span<const FreeTarget> targets,
                                        HeldRecords& held) = nullptr;
    // Whole lines from the start of `held`, the bytes a reader holds from its next record on,
    // each holding one group's values as take_values takes them, blanks before and after
    // them, and ended by a line feed or a carriage return and a line feed, for as long as
    // they are so and `held` holds them whole. Returns the number of targets filled, and
    // sets `lines` to the lines taken, each a group of targets, and `bytes` to their length
    // with their line ends.
    std::size_t (*take_group_lines)(std::string_view held, std::span<const FreeTarget> targets, std::size_t& lines,
                                    std::size_t& bytes) = nullptr;
};

class FreeFormatReader {
public:
    FreeFormatReader() = default;
    // A reader that tries the group reads first: at every record it starts, and at every
    // value that starts a group.
    explicit FreeFormatReader(AsWrittenReads groups) : groups_(groups) {}

    // Fills the targets in order from the next record on. Returns end_of_file only when
    // `accept_end_of_file` is set (targets filled before the end keep their new values);
    // otherwise the end of the file, like any value the targets cannot take, raises a
    // RunFailure.
    FreeReadOutcome read(RecordReader& in, std::span<const FreeTarget> targets,
                         bool accept_end_of_file, HeldRecords* held = nullptr);

private:
    AsWrittenReads groups_;
};

// One item of a free-format write: a text written at its full length, or an integer.
struct FreeItem {
    bool is_text;
    std::string_view text;
    std::int32_t integer = 0;

    FreeItem(std::string_view value) : is_text(true), text(value) {}
    FreeItem(const char* value) : is_text(true), text(value) {}
    FreeItem(std::int32_t value) : is_text(false), integer(value) {}
    template <std::size_t N>
    FreeItem(const FixedText<N>& value) : is_text(true), text(view(value)) {}
};

// Writes exactly one record: a blank in column 1, then the items; one blank after each
// integer except the last item, and one between a text and a following integer.
void write_free(RecordWriter& out, std::initializer_list<FreeItem> items);

}  // namespace korvalen
