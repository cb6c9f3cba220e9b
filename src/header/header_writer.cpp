/*
 * Formats the merged header and sends it to both sinks through the shared record writers, doing no
 * checks of its own. Nothing is buffered or reordered here, so the order of the calls is the order
 * of the records in both files.
 */
#include "header/header_writer.h"

#include "header/run_limits.h"
#include "textio/fixed_column.h"

namespace korvalen {

namespace {
// The slash ends the first record, so one write yields two comment records.
constexpr RecordLayout kAddedComments = layout(
    "'Produced by KORVALEN  - Version: ',A16,2X,'Level: ',A16,/,"
    "'Following comment lines from each input SURF.DAT file'");
}

void write_combined_dataset(HeaderSinks sinks, const InputHeader& last_input) {
    write_dataset_record(sinks.output, last_input);
    write_free(sinks.list, {});
    write_free(sinks.list, {"Header records of output SURF.DAT file"});
    write_dataset_record(sinks.list, last_input);
}

// The count is written as passed: nothing is added here for the two extra records, so the caller's
// figure has to cover them.
void write_combined_comment_count(HeaderSinks sinks, std::int32_t comment_count) {
    write_comment_count(sinks.output, comment_count);
    write_comment_count(sinks.list, comment_count);
    write_fixed(sinks.output, kAddedComments, {kProgramVersion, kProgramLevel});
    write_fixed(sinks.list, kAddedComments, {kProgramVersion, kProgramLevel});
}

void copy_comment(HeaderSinks sinks, const CommentText& comment) {
    write_comment_record(sinks.output, comment);
    write_comment_record(sinks.list, comment);
}

void write_combined_codes(HeaderSinks sinks, const InputHeader& first_input) {
    // Pointers, because an initializer list cannot hold references.
    for (RecordWriter* out : {&sinks.output, &sinks.list}) {
        write_code_record(*out, first_input.projection);
        write_code_record(*out, first_input.time_zone);
    }
}

void write_combined_period(HeaderSinks sinks, const PeriodStamp& period, std::int32_t total_stations) {
    write_period_record(sinks.output, period, total_stations);
    write_period_record(sinks.list, period, total_stations);
}

void write_combined_station_ids(HeaderSinks sinks, const StationIdTable& ids,
                                std::span<const InputHeader> headers) {
    // Inputs with 2 and 3 stations give 5 records, which the total passed to write_combined_period
    // has to match.
    for (std::size_t input = 0; input < headers.size(); ++input) {
        for (int position = 0; position < headers[input].station_count; ++position) {
            std::int32_t id = ids.at(static_cast<int>(input), position);
            write_station_id_record(sinks.output, sinks.list, id);
        }
    }
}

}  // namespace korvalen
