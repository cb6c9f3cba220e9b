#pragma once
// The list-file messages of the header checks. Each writes its lines; the caller stops the run.

#include <cstdint>
#include <span>

#include "header/run_limits.h"
#include "header/duplicate_ids.h"
#include "header/surf_types.h"
#include "textio/record_writer.h"

namespace korvalen {

// Inputs are numbered from 1 in every message.
void write_file_type_error(RecordWriter& list, int input, const FileName& name, const InputHeader& header);
void write_file_version_error(RecordWriter& list, int input, const FileName& name, const InputHeader& header);
void write_negative_comment_count_error(RecordWriter& list, int input, std::int32_t count);
void write_projection_error(RecordWriter& list, int input, const InputHeader& header, const InputHeader& first);
void write_time_zone_error(RecordWriter& list, int input, const InputHeader& header, const InputHeader& first);
void write_period_error(RecordWriter& list, std::span<const InputHeader> headers);
void write_too_many_stations_error(RecordWriter& list, int input, std::int32_t count);
void write_negative_station_count_error(RecordWriter& list, int input, std::int32_t count);
void write_duplicate_station_error(RecordWriter& list, const DuplicatePair& pair, std::int32_t first_id,
                                   std::int32_t second_id);

}  // namespace korvalen
