/*
 * Formats the list-file text for header checks that failed, one function per kind of failure. The
 * file type and version messages go through fixed layouts, the others through free-format records
 * that begin with an empty one to set the message apart. The functions only write: they neither
 * test the values nor end the run, so the header phases decide when each is called and what
 * follows.
 */
#include "header/header_messages.h"

#include "textio/fixed_column.h"
#include "textio/free_format.h"

namespace korvalen {

namespace {

// The three values passed must keep the order of the fields I3, A132 and A16: input number, file
// name, file type. The two leading slashes give two empty lines, and each later slash starts a new
// line.
constexpr RecordLayout kFileTypeError = layout(
    "/,/,1X,'Error - Input file is not a SURF.DAT file',/,1X,'Input file #',I3,3X,"
    "'filename: ',A132,/,1X,'File type: ',A16,' (read from record #1 of file)'");
constexpr RecordLayout kFileVersionError = layout(
    "/,/,1X,'Error - Input file is not a v2.1 SURF.DAT file',/,1X,'Input file #',I3,3X,"
    "'filename: ',A132,/,1X,'File version: ',A16,' (read from record #1 of file)'");

}  // namespace

void write_file_type_error(RecordWriter& list, int input, const FileName& name, const InputHeader& header) {
    write_fixed(list, kFileTypeError, {input, name, header.file_type});
}

void write_file_version_error(RecordWriter& list, int input, const FileName& name, const InputHeader& header) {
    write_fixed(list, kFileVersionError, {input, name, header.file_version});
}

void write_negative_comment_count_error(RecordWriter& list, int input, std::int32_t count) {
    write_free(list, {});
    write_free(list, {"Error - number of comment records is negative"});
    write_free(list, {"File: ", input, " NCOMM = ", count});
}

// Called once for each input that differs from the first, so one run can list several of these,
// mixed with time zone messages.
void write_projection_error(RecordWriter& list, int input, const InputHeader& header, const InputHeader& first) {
    write_free(list, {});
    write_free(list, {"Error - Map projection variables does ", "not match in all input SURF.DAT files"});
    write_free(list, {"File: ", input, " CPMAP = ", header.projection, " CPMAP (File 1) = ", first.projection});
}

void write_time_zone_error(RecordWriter& list, int input, const InputHeader& header, const InputHeader& first) {
    write_free(list, {});
    write_free(list, {"Error - Time zone does not match ", "in all input SURF.DAT files"});
    write_free(list, {"File: ", input, " CTZ = ", header.time_zone, " CTZ (File 1) = ", first.time_zone});
}

// Lists the periods of all the inputs, not just the one that differs, because the caller stops at
// the first mismatch and that input alone would not show which files agree. Starts and ends form
// two separate blocks, so that like values stand under each other.
void write_period_error(RecordWriter& list, std::span<const InputHeader> headers) {
    write_free(list, {});
    write_free(list, {"Error - Dates/times of data in input SURF.DAT ", "files do not match"});
    int input = 1;
    for (const InputHeader& header : headers) {
        const PeriodStamp& p = header.period;
        write_free(list, {"File: ", input++, "Starting yr,jul day,hr,sec = ", p.begin_year, p.begin_day,
                          p.begin_hour, p.begin_second});
    }
    write_free(list, {});
    // The second block numbers the inputs from 1 again, since the first loop has counted past the
    // last one.
    input = 1;
    for (const InputHeader& header : headers) {
        const PeriodStamp& p = header.period;
        write_free(list, {"File: ", input++, "  Ending yr,jul day,hr,sec = ", p.end_year, p.end_day,
                          p.end_hour, p.end_second});
    }
}

// The maximum applies to one input, not to the sum over all inputs; a count equal to MXSTA is
// accepted.
void write_too_many_stations_error(RecordWriter& list, int input, std::int32_t count) {
    write_free(list, {});
    write_free(list, {"Error - number of stations exceeds maximum"});
    write_free(list, {"File: ", input, " NSSTA = ", count, " MXSTA = ", kMaxStations});
}

void write_negative_station_count_error(RecordWriter& list, int input, std::int32_t count) {
    write_free(list, {});
    write_free(list, {"Error - number of stations is negative"});
    write_free(list, {"File: ", input, " NSSTA = ", count});
}

void write_duplicate_station_error(RecordWriter& list, const DuplicatePair& pair, std::int32_t first_id,
                                   std::int32_t second_id) {
    write_free(list, {});
    write_free(list, {"Error -- duplicate station IDs in ", "file"});
    // The places count from 0, unlike the input numbers the other messages receive, so 1 is added
    // here: input 0, position 4 prints as file 1, station 5.
    write_free(list, {"File: ", pair.first.input + 1, " Station: ", pair.first.position + 1, " and ",
                      "File: ", pair.second.input + 1, " and Station: ", pair.second.position + 1, " match"});
    write_free(list, {"IDs = ", first_id, second_id});
}

}  // namespace korvalen
