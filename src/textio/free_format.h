#pragma once
// Free-format records: values found by separators instead of columns on reading, and items
// written one after another on writing.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "textio/field_values.h"
#include "textio/record_reader.h"
#include "textio/record_writer.h"

namespace korvalen {

// One target of a free-format read: a 32-bit integer or a 32-bit real.
struct FreeTarget {
    ValueKind kind = ValueKind::integer;
    void* place = nullptr;  // set before the target is read into

    FreeTarget() = default;

    FreeTarget(std::int32_t& value) : kind(ValueKind::integer), place(&value) {}
    FreeTarget(float& value) : kind(ValueKind::real), place(&value) {}
};

enum class FreeReadOutcome { done, end_of_file };

class FreeFormatReader {
public:
    // Fills the targets in order from the next record on. Returns end_of_file only when
    // `accept_end_of_file` is set (targets filled before the end keep their new values);
    // otherwise the end of the file, like any value the targets cannot take, raises a
    // RunFailure.
    FreeReadOutcome read(RecordReader& in, std::span<const FreeTarget> targets,
                         bool accept_end_of_file);

private:
    std::string scratch_;  // room for the exact conversion of unusual real texts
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
