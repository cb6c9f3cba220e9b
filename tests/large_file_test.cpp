// Files larger than 32 bits can count: an input of more than 2 GiB read through to its end,
// and an earlier output and list file of more than 4 GiB cut to the records of this run.
// Each is sparse, a hole between its records, so that it takes next to no disk; the program
// reads the hole as zeros.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_harness.h"
#include "support/run_records.h"
#include "support/surf_fixture.h"

namespace korvalen::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kTwoGiB = std::uintmax_t{1} << 31;
constexpr std::uintmax_t kFourGiB = std::uintmax_t{1} << 32;

// Writes `head`, then a hole up to `hole_end` bytes from the start, then `tail`.
void write_with_hole(const fs::path& file, const std::string& head, std::uintmax_t hole_end,
                     const std::string& tail) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << head;
        ASSERT_TRUE(out.good()) << file;
    }
    fs::resize_file(file, hole_end);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << tail;
    out.close();
    ASSERT_TRUE(out.good()) << file;
    ASSERT_EQ(fs::file_size(file), hole_end + tail.size());
}

SurfInput input_with_stations(std::vector<std::int32_t> ids, const std::string& label) {
    SurfInput input;
    input.label = label;
    input.period = {2013, 1, 1, 0, 2013, 1, 3, 0};
    input.station_ids = std::move(ids);
    return input;
}

// Two periods of `input`'s stations, added to its data and returned.
std::vector<DataBlock> add_two_periods(SurfInput& input, int number) {
    std::vector<DataBlock> blocks;
    for (int period = 1; period <= 2; ++period) {
        const Stamp stamp{2013, period, 1, 0, 2013, period, 2, 0};
        blocks.push_back(sample_block(number, input.stations(), period, stamp));
        input.data += block_text(blocks.back());
    }
    return blocks;
}

// The output records of one period of two inputs: the lead's stamp and stations, then the
// follower's stations.
Records period_records(const DataBlock& lead, const DataBlock& follower) {
    Records records = block_records({lead});
    for (const StationRow& row : follower.stations) records.push_back(station_record(row));
    return records;
}

// Passes when the file is no longer than a small one and holds exactly the records: a file
// left at its earlier size of gigabytes is not read into memory.
::testing::AssertionResult holds_small_file(const ScratchDir& dir, const std::string& name, const Records& expected) {
    const std::uintmax_t size = fs::file_size(dir.path() / name);
    if (size > (1U << 20)) return ::testing::AssertionFailure() << name << " is left at " << size << " bytes";
    return holds_records(dir.read(name), expected);
}

TEST(LargeFiles, AnInputOfMoreThan2GiBIsMergedToItsEnd) {
    // Input 1's comment goes on past its 80 columns, through a hole of 2 GiB, so that the rest
    // of its header and all its data blocks lie beyond the first 2 GiB of the file.
    const std::string comment(80, 'c');
    SurfInput first = input_with_stations({72530, 72531}, "past 2 GiB");
    first.comments = {comment};
    const std::vector<DataBlock> first_blocks = add_two_periods(first, 1);
    SurfInput second = input_with_stations({72540}, "small");
    const std::vector<DataBlock> second_blocks = add_two_periods(second, 2);

    ScratchDir dir;
    const std::string text = surf_file(first);
    const std::size_t comment_end = text.find(comment) + comment.size();
    write_with_hole(dir.path() / "in1.dat", text.substr(0, comment_end), kTwoGiB + 4096, text.substr(comment_end));
    dir.write("in2.dat", surf_file(second));
    dir.write("korvalen.inp", control_file({"in1.dat", "in2.dat"}, "out.dat"));
    const RunResult result = dir.run();

    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    const Records header = combined_header({first, second});
    EXPECT_TRUE(holds_small_file(dir, "out.dat",
                                 header + period_records(first_blocks[0], second_blocks[0]) +
                                     period_records(first_blocks[1], second_blocks[1])));
    EXPECT_TRUE(holds_small_file(dir, "korvalen.lst",
                                 list_opening(input_names(2)) + header_echo(header) + end_report(first_blocks[1].stamp)));
}

TEST(LargeFiles, AnEarlierOutputAndListFileOfMoreThan4GiBAreCutToThisRunsRecords) {
    // Sizes that cut to 32 bits would be a few hundred bytes, less than the run writes.
    SurfInput input = input_with_stations({72530}, "small");
    const std::vector<DataBlock> blocks = add_two_periods(input, 1);
    ScratchDir dir;
    write_with_hole(dir.path() / "out.dat", "an earlier output\r\n", kFourGiB + 100, "its end\r\n");
    write_with_hole(dir.path() / "korvalen.lst", "an earlier list\r\n", kFourGiB + 200, "its end\r\n");
    dir.write("in1.dat", surf_file(input));
    dir.write("korvalen.inp", control_file({"in1.dat"}, "out.dat"));
    const RunResult result = dir.run();

    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    const Records header = combined_header({input});
    EXPECT_TRUE(holds_small_file(dir, "out.dat", header + block_records(blocks)));
    EXPECT_TRUE(holds_small_file(dir, "korvalen.lst",
                                 list_opening({"in1.dat"}) + header_echo(header) + end_report(blocks[1].stamp)));
}

}  // namespace
}  // namespace korvalen::testing
