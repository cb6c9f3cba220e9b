// The merge of the data blocks, seen from outside: for each way the inputs' blocks can run,
// the records that reach the output after the header and what the list file shows after the
// header echo.

#include <array>

#include <gtest/gtest.h>

#include "support/surf_fixture.h"

namespace korvalen::testing {
namespace {

// Station counts of inputs 1 to 3. They have to agree with the lengths of the ID lists in
// merge_inputs, or a block would hold a different number of rows than its input has IDs.
constexpr std::array<std::int32_t, 3> kStations{2, 1, 2};
// Each stamp begins where the one before it ends. The header period in merge_inputs runs from hour
// 4 to hour 7, so it covers the first three; the fourth lies past it and serves the case where
// input 2 holds a block more than input 1.
const std::array<Stamp, 4> kPeriods{{
    {2013, 32, 4, 0, 2013, 32, 5, 0},
    {2013, 32, 5, 0, 2013, 32, 6, 0},
    {2013, 32, 6, 0, 2013, 32, 7, 0},
    {2013, 32, 7, 0, 2013, 32, 8, 0},
}};
// One layout per input, so a single run reads differently broken blocks side by side. Blocks built
// by with_value bypass this table and stand on one line.
const std::array<BlockLayout, 3> kLayouts{BlockLayout::stamp_and_station_lines, BlockLayout::one_line,
                                          BlockLayout::one_value_per_line};

// The period and the station IDs are the same in every case, which leaves the data text as the one
// thing that varies. A case that fails therefore points at its blocks and not at its headers.
std::vector<SurfInput> merge_inputs(const std::array<std::string, 3>& data) {
    const std::array<std::vector<std::int32_t>, 3> ids{{{101, 102}, {201}, {301, 302}}};
    std::vector<SurfInput> inputs(3);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        inputs[i].period = {2013, 32, 4, 0, 2013, 32, 7, 0};
        inputs[i].station_ids = ids[i];
        inputs[i].data = data[i];
    }
    return inputs;
}

// Input `input`'s block of period `period` (both from 1) under a stamp of its own.
DataBlock block_of(int input, int period, const Stamp& stamp) {
    return sample_block(input, kStations[static_cast<std::size_t>(input - 1)], period, stamp);
}

std::string text_of(int input, int period, const Stamp& stamp) {
    return block_text(block_of(input, period, stamp), kLayouts[static_cast<std::size_t>(input - 1)]);
}

// Periods `first` to `last` of input `input`, each under its own stamp.
std::string periods_of(int input, int first, int last) {
    std::string text;
    // Periods count from 1 and kPeriods from 0, hence the shift. A `last` of 4 is the highest the
    // table allows, and a `last` below `first` gives an empty text.
    for (int p = first; p <= last; ++p) text += text_of(input, p, kPeriods[static_cast<std::size_t>(p - 1)]);
    return text;
}

// The block of `period` with its `value` (from 0, the stamp's included) given as `text`.
std::string with_value(int input, int period, std::size_t value, const std::string& text) {
    // The block is flattened to its values so that one of them can be swapped for text that a
    // number could not hold, such as "1.5x". A stamp takes values 0 to 7, so value 8 is the first
    // of the first station and value 10 the third. The index is not checked against the block's
    // length.
    std::vector<std::string> values = block_values(block_of(input, period, kPeriods[static_cast<std::size_t>(period - 1)]));
    values[value] = text;
    std::string line;
    for (const std::string& v : values) line += v + " ";
    return line + "\r\n";
}

// The output of `period`: its stamp, then the stations of inputs 1 to `inputs`.
Records period_output(int period, int inputs = 3) {
    // With fewer than three inputs this is a period cut short: the stamp and the rows already
    // written when a later input fails. For example, period_output(2, 1) is the stamp of period 2
    // and the two stations of input 1, three records in all.
    Records records{stamp_record(kPeriods[static_cast<std::size_t>(period - 1)])};
    for (int i = 1; i <= inputs; ++i) {
        for (int s = 1; s <= kStations[static_cast<std::size_t>(i - 1)]; ++s) {
            records.push_back(station_record(sample_row(i, s, period)));
        }
    }
    return records;
}

Records periods_output(int first, int last) {
    Records records;
    // A full period is six records, the stamp and 2 + 1 + 2 stations, so periods 1 to 3 give 18.
    for (int p = first; p <= last; ++p) records = records + period_output(p);
    return records;
}

Records premature_end(int input) { return {" ", " EOF encountered prematurely on File:  " + std::to_string(input)}; }

// One scenario and all that is expected of it. The exit status stays 0 for a stamp mismatch or a
// premature end, which are reported in the list file; the cases with an unreadable value set 4 or
// 8 and expect no message there.
struct MergeCase {
    const char* name;
    std::array<std::string, 3> data;  // the data blocks of inputs 1 to 3
    Records blocks;                   // the output after the header
    Records messages;                 // the list file after the header echo
    int exit_status = 0;
};

// Input 1 sets the pace. When it runs out, even inside a stamp, the run ends normally and further
// blocks of the others go unreported; when input 2 or 3 runs out first, that is a premature end.
// What was written before a failure stays in the output. The end report shows the stamp read last,
// not the one written last: if input 1 stops after its third stamp, the output holds two periods
// but the report names the third.
const MergeCase kCases[] = {
    {"EveryPeriodOfEveryInput", {periods_of(1, 1, 3), periods_of(2, 1, 3), periods_of(3, 1, 3)},
     periods_output(1, 3), end_report(kPeriods[2])},
    {"SecondInputOneHourAhead",
     {periods_of(1, 1, 3), periods_of(2, 2, 3), periods_of(3, 1, 3)},
     period_output(1, 1),
     {" ", " Error -- date/time stamp does not match", " File:  2  Beginning YY, JJJ, HH, SSSS =  2013 32 5 0",
      " File:  1  Beginning YY, JJJ, HH, SSSS =  2013 32 4 0", " ",
      " File:  2     Ending YY, JJJ, HH, SSSS =  2013 32 6 0",
      " File:  1     Ending YY, JJJ, HH, SSSS =  2013 32 5 0"}},
    {"StampsDifferOnlyInTheEndSeconds",
     {periods_of(1, 1, 3), periods_of(2, 1, 3),
      periods_of(3, 1, 1) + text_of(3, 2, {2013, 32, 5, 0, 2013, 32, 6, 1}) + periods_of(3, 3, 3)},
     period_output(1) + period_output(2, 2),
     {" ", " Error -- date/time stamp does not match", " File:  3  Beginning YY, JJJ, HH, SSSS =  2013 32 5 0",
      " File:  1  Beginning YY, JJJ, HH, SSSS =  2013 32 5 0", " ",
      " File:  3     Ending YY, JJJ, HH, SSSS =  2013 32 6 1",
      " File:  1     Ending YY, JJJ, HH, SSSS =  2013 32 6 0"}},
    {"OnlyTheFirstDifferingInputIsReported",
     {periods_of(1, 1, 3), text_of(2, 1, {2012, 32, 4, 0, 2013, 32, 5, 0}),
      text_of(3, 1, {2013, 33, 4, 0, 2013, 33, 5, 0})},
     period_output(1, 1),
     {" ", " Error -- date/time stamp does not match", " File:  2  Beginning YY, JJJ, HH, SSSS =  2012 32 4 0",
      " File:  1  Beginning YY, JJJ, HH, SSSS =  2013 32 4 0", " ",
      " File:  2     Ending YY, JJJ, HH, SSSS =  2013 32 5 0",
      " File:  1     Ending YY, JJJ, HH, SSSS =  2013 32 5 0"}},
    {"ThirdInputEndsInsideABlock",
     {periods_of(1, 1, 3), periods_of(2, 1, 3),
      periods_of(3, 1, 1) + block_text({kPeriods[1], {sample_row(3, 1, 2)}}, BlockLayout::one_line)},
     period_output(1) + period_output(2, 2), premature_end(3)},
    {"SecondInputHasFewerPeriods", {periods_of(1, 1, 3), periods_of(2, 1, 2), periods_of(3, 1, 3)},
     periods_output(1, 2) + period_output(3, 1), premature_end(2)},
    {"SecondInputHasMorePeriods", {periods_of(1, 1, 3), periods_of(2, 1, 4), periods_of(3, 1, 3)},
     periods_output(1, 3), end_report(kPeriods[2])},
    {"FirstInputHasNoDataBlock", {"", periods_of(2, 1, 3), periods_of(3, 1, 3)}, {}, end_report({})},
    {"FirstInputHasOnlyBlankLinesAfterItsHeader", {"\r\n  \r\n\t\r\n", periods_of(2, 1, 3), periods_of(3, 1, 3)},
     {}, end_report({})},
    {"FirstInputEndsAfterTheStampOfItsLastBlock",
     {periods_of(1, 1, 2) + "2013 32 6 0 2013 32 7 0\r\n", periods_of(2, 1, 3), periods_of(3, 1, 3)},
     periods_output(1, 2), end_report(kPeriods[2])},
    // The stamp fields read before the end replace the last period's; the others stay.
    {"FirstInputEndsInsideTheStampOfItsLastBlock",
     {periods_of(1, 1, 2) + "2013 33 0 0 2013 33\r\n", periods_of(2, 1, 3), periods_of(3, 1, 3)},
     periods_output(1, 2), end_report({2013, 33, 0, 0, 2013, 33, 6, 0})},

    {"IntegerValueWrittenAsReal",
     {periods_of(1, 1, 3), periods_of(2, 1, 1) + with_value(2, 2, 10, "3.0"), periods_of(3, 1, 3)},
     period_output(1) + period_output(2, 1), {}, 4},
    {"IntegerValueOutOfRange",
     {periods_of(1, 1, 3), periods_of(2, 1, 3), with_value(3, 1, 19, "2147483648")}, period_output(1, 2), {}, 8},
    {"RealValueWithALetter", {periods_of(1, 1, 1) + with_value(1, 2, 8, "1.5x"), periods_of(2, 1, 3), periods_of(3, 1, 3)},
     period_output(1), {}, 4},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

class PeriodMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(PeriodMerge, OutputAndListAfterTheHeader) {
    const MergeCase& c = GetParam();
    std::vector<SurfInput> inputs = merge_inputs(c.data);
    ScratchDir dir;
    RunResult result = run_merge(dir, inputs);

    // The expected header is derived from the same inputs the program was given, and serves twice:
    // as the start of the output file and as the echo in the list file.
    Records header = combined_header(inputs);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.standard_error;
    // Ties the two signs of failure together: standard error has to be empty when the expected
    // status is 0, and has to hold something when it is not.
    EXPECT_EQ(result.standard_error.empty(), c.exit_status == 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, "");
    EXPECT_TRUE(holds_records(dir.read("out.dat"), header + c.blocks));
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list_opening(input_names(3)) + header_echo(header) + c.messages));
}

// The case name becomes the last part of the test name, so each one has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PeriodMerge, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvalen::testing
