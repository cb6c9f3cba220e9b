#pragma once
// The fixed-column engine: applies a layout to an ordered list of values, to write records
// from them or to read records into them.

#include <initializer_list>

#include "textio/record_layout.h"
#include "textio/field_values.h"
#include "textio/record_reader.h"
#include "textio/record_writer.h"

namespace korvalen {

// Appends the records that the layout makes of the values. Never fails on a value: a number
// too wide for its field is written as asterisks.
void write_fixed(RecordWriter& out, const RecordLayout& layout,
                 std::initializer_list<FieldValue> values);

// Reads the next record or records into the targets. Raises a RunFailure when a record is
// needed and the file has none left, or when an integer field holds no valid integer.
void read_fixed(RecordReader& in, const RecordLayout& layout,
                std::initializer_list<FieldTarget> targets);

}  // namespace korvalen
