// A run at the limits: 20 inputs of 500 stations each, 10000 stations in the output.

#include <gtest/gtest.h>

#include "support/surf_fixture.h"

namespace korvalen::testing {
namespace {

constexpr int kInputs = 20;
constexpr int kStationsEach = 500;
const Stamp kPeriods[] = {{2013, 200, 0, 0, 2013, 200, 1, 0}, {2013, 200, 1, 0, 2013, 200, 2, 0}};

// Unique while `station` stays below 1000: the IDs run from 1001 for input 1 to 20500 for input
// 20.
std::int32_t station_id(int input, int station) { return input * 1000 + station; }

std::vector<SurfInput> inputs_at_the_limits() {
    std::vector<SurfInput> inputs(kInputs);
    for (int i = 1; i <= kInputs; ++i) {
        SurfInput& input = inputs[static_cast<std::size_t>(i - 1)];
        // The header period spans both hourly blocks that follow.
        input.period = {2013, 200, 0, 0, 2013, 200, 2, 0};
        for (int s = 1; s <= kStationsEach; ++s) input.station_ids.push_back(station_id(i, s));
        for (int p = 1; p <= 2; ++p) input.data += block_text(sample_block(i, kStationsEach, p, kPeriods[p - 1]));
    }
    return inputs;
}

TEST(RunLimits, TwentyInputsOfFiveHundredStationsMerge) {
    std::vector<SurfInput> inputs = inputs_at_the_limits();
    ScratchDir dir;
    RunResult result = run_merge(dir, inputs);

    Records header = combined_header(inputs);
    // Checks the expectation itself before it is used. The station total, 20 times 500, fills its
    // five columns, so 10000 stands directly against the 0 of the field before it.
    ASSERT_EQ(header[6], "  2013 200   0     0  2013 200   2     010000");
    Records blocks;
    // Within a period the stations follow input by input under a single stamp, which makes 2 * (1
    // + 10000) = 20002 records.
    for (int p = 1; p <= 2; ++p) {
        blocks.push_back(stamp_record(kPeriods[p - 1]));
        for (int i = 1; i <= kInputs; ++i) {
            for (int s = 1; s <= kStationsEach; ++s) blocks.push_back(station_record(sample_row(i, s, p)));
        }
    }
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_TRUE(holds_records(dir.read("out.dat"), header + blocks));
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"),
                              list_opening(input_names(kInputs)) + header_echo(header) + end_report(kPeriods[1])));
}

// Two IDs repeat; the one whose first place comes earlier is reported, though the other's
// second place comes first.
TEST(RunLimits, DuplicateAmongTenThousandStations) {
    std::vector<SurfInput> inputs = inputs_at_the_limits();
    // Input 19 now repeats ID 12003 at its first station, and input 20 repeats 7250 at its last.
    // Going by second places, 12003 would be met first; going by first places, 7250 comes first,
    // in input 7 against input 12, and that is the pair expected in the list.
    inputs[18].station_ids[0] = station_id(12, 3);
    inputs[19].station_ids[499] = station_id(7, 250);
    ScratchDir dir;
    RunResult result = run_merge(dir, inputs);

    Records header = combined_header(inputs);
    // The output stops after seven records because the duplicate is found before any station
    // record is written. The list file still echoes those seven.
    header.resize(7);  // up to the period record
    // A duplicate is reported in the list file alone; the exit status remains 0.
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_TRUE(holds_records(dir.read("out.dat"), header));
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"),
                              list_opening(input_names(kInputs)) + header_echo(header) +
                                  Records{" ", " Error -- duplicate station IDs in file",
                                          " File:  7  Station:  250  and File:  20  and Station:  500  match",
                                          " IDs =  7250 7250"}));
}

}  // namespace
}  // namespace korvalen::testing
