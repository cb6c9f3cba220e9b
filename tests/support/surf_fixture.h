#pragma once
// Builds SURF.DAT input texts for end-to-end runs and the records a run is expected to
// leave, each from the record layouts of the format, independently of the program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_harness.h"
#include "support/run_records.h"

namespace korvalen::testing {

struct Stamp {
    std::int32_t begin_year = 0, begin_day = 0, begin_hour = 0, begin_second = 0;
    std::int32_t end_year = 0, end_day = 0, end_hour = 0, end_second = 0;
};

// The eight values of one station: real, real, integer, integer, real, integer, real, integer.
struct StationRow {
    float v1 = 0;
    float v2 = 0;
    std::int32_t v3 = 0;
    std::int32_t v4 = 0;
    float v5 = 0;
    std::int32_t v6 = 0;
    float v7 = 0;
    std::int32_t v8 = 0;
};

struct DataBlock {
    Stamp stamp;
    std::vector<StationRow> stations;
};

// Values that tell input, station and period apart (each numbered from 1), and that the
// station layout writes exactly for stations up to 999.
StationRow sample_row(int input, int station, int period);
// The data block of `input` for `period`, with a sample row for each of its stations.
DataBlock sample_block(int input, std::int32_t station_count, int period, const Stamp& stamp);

// How the values of a data block stand on the input's lines.
enum class BlockLayout {
    stamp_and_station_lines,  // one line for the stamp, one per station
    one_value_per_line,
    one_line,
};

// The texts of the block's values in the order they are read, each in its shortest form.
std::vector<std::string> block_values(const DataBlock& block);
// The data block as CRLF lines.
std::string block_text(const DataBlock& block, BlockLayout layout = BlockLayout::stamp_and_station_lines);

struct SurfInput {
    std::string file_type = "SURF.DAT";  // columns 1-16 of the dataset record
    std::string file_version = "2.1";    // columns 17-32
    std::string label;
    std::optional<std::int32_t> comment_count;  // when unset, the number of comments
    std::vector<std::string> comments;
    std::string projection = "UTM";
    std::string time_zone = "UTC-0500";
    Stamp period;
    std::optional<std::int32_t> station_count;  // when unset, the number of station IDs
    std::vector<std::int32_t> station_ids;
    std::string data;  // the data blocks, as text
    std::optional<std::size_t> ends_after_records;  // when set, the file ends inside its header

    std::int32_t stations() const;
};

// The whole input file: header records with CRLF line ends, then `data`; or only the
// first `ends_after_records` header records.
std::string surf_file(const SurfInput& input);

// Records as the program writes them.
std::string period_record(const Stamp& period, std::int32_t station_count);
std::string stamp_record(const Stamp& stamp);
std::string station_record(const StationRow& row);
Records block_records(const std::vector<DataBlock>& blocks);  // stamp, then station records

// The combined output header for inputs that pass every check.
Records combined_header(const std::vector<SurfInput>& inputs);

// The list file's header echo: its heading, then the records as in the output.
Records header_echo(const Records& header);
// The end-of-run report for the last stamp read from input 1.
Records end_report(const Stamp& last);

// "in1.dat", "in2.dat", ...
std::vector<std::string> input_names(std::size_t count);

// Writes the inputs as in1.dat... and a control file naming them and "out.dat", then runs.
RunResult run_merge(const ScratchDir& dir, const std::vector<SurfInput>& inputs);

// Passes when the file exists and holds exactly the records, each ended by CR LF; names the
// first record that differs otherwise.
::testing::AssertionResult holds_records(const std::optional<std::string>& file, const Records& expected);

}  // namespace korvalen::testing
