#pragma once
// The combined header of the output, written piece by piece as the header phases pass, each
// record to the output first and then echoed to the list file.

#include <cstdint>
#include <span>

#include "header/surf_records.h"
#include "header/surf_types.h"

namespace korvalen {

struct HeaderSinks {
    RecordWriter& output;
    RecordWriter& list;
};

// The dataset record, with the echo's heading before it in the list file.
void write_combined_dataset(HeaderSinks sinks, const InputHeader& last_input);
// The output comment count and the two comment records the program adds.
void write_combined_comment_count(HeaderSinks sinks, std::int32_t comment_count);
void copy_comment(HeaderSinks sinks, const CommentText& comment);
void write_combined_codes(HeaderSinks sinks, const InputHeader& first_input);
void write_combined_period(HeaderSinks sinks, const PeriodStamp& period, std::int32_t total_stations);
// Every station ID of every input, input by input in file order.
void write_combined_station_ids(HeaderSinks sinks, const StationIdTable& ids,
                                std::span<const InputHeader> headers);

}  // namespace korvalen
