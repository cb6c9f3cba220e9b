// The merge of the data blocks, seen from outside: for each way the inputs' blocks can run,
// the records that reach the output after the header and what the list file shows after the
// header echo.

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/run_failure.h"
#include "header/surf_records.h"
#include "textio/fixed_column.h"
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

// Periods `first` to `last` of input `input`, each a line: its stamp's values, then its
// stations' records as written laid end to end.
std::string record_lines_of(int input, int first, int last) {
    std::string text;
    for (int p = first; p <= last; ++p) {
        const std::vector<std::string> values =
            block_values(block_of(input, p, kPeriods[static_cast<std::size_t>(p - 1)]));
        for (std::size_t v = 0; v < 8; ++v) text += (v == 0 ? "" : " ") + values[v];
        for (int s = 1; s <= kStations[static_cast<std::size_t>(input - 1)]; ++s) {
            text += station_record(sample_row(input, s, p));
        }
        text += "\r\n";
    }
    return text;
}

// Period 2 of input 1 on a line of records as written whose last value is "3.0", and the
// column where that value starts.
const std::string kRealAtLineEnd = record_lines_of(1, 2, 2).replace(record_lines_of(1, 2, 2).size() - 6, 4, " 3.0");
const std::string kRealAtLineEndColumn = ", column " + std::to_string(kRealAtLineEnd.size() - 4);

Records premature_end(int input) { return {" ", " EOF encountered prematurely on File:  " + std::to_string(input)}; }

struct MergeCase {
    const char* name;
    std::array<std::string, 3> data;  // the data blocks of inputs 1 to 3
    Records blocks;                   // the output after the header
    Records messages;                 // the list file after the header echo
    int exit_status = 0;
    std::string diagnostic = {};      // a part of the diagnostic on standard error
};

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
    // The later inputs' blocks on lines of records as written, read without looking for the
    // lines' ends first: the run stops alike.
    {"ThirdInputOneHourAheadOnLinesOfRecords",
     {record_lines_of(1, 1, 3), periods_of(2, 1, 3), record_lines_of(3, 2, 3)},
     period_output(1, 2),
     {" ", " Error -- date/time stamp does not match", " File:  3  Beginning YY, JJJ, HH, SSSS =  2013 32 5 0",
      " File:  1  Beginning YY, JJJ, HH, SSSS =  2013 32 4 0", " ",
      " File:  3     Ending YY, JJJ, HH, SSSS =  2013 32 6 0",
      " File:  1     Ending YY, JJJ, HH, SSSS =  2013 32 5 0"}},
    {"ThirdInputEndsInsideALineOfRecords",
     {record_lines_of(1, 1, 3), periods_of(2, 1, 3),
      record_lines_of(3, 1, 1) + record_lines_of(3, 2, 2).substr(0, record_lines_of(3, 2, 2).size() - 40)},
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
    {"IntegerValueWrittenAsRealAtTheEndOfALineOfRecords",
     {record_lines_of(1, 1, 1) + kRealAtLineEnd, periods_of(2, 1, 3), periods_of(3, 1, 3)},
     period_output(1), {}, 4, kRealAtLineEndColumn},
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

    Records header = combined_header(inputs);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.standard_error;
    EXPECT_EQ(result.standard_error.empty(), c.exit_status == 0) << result.standard_error;
    EXPECT_NE(result.standard_error.find(c.diagnostic), std::string::npos) << result.standard_error;
    EXPECT_EQ(result.standard_output, "");
    EXPECT_TRUE(holds_records(dir.read("out.dat"), header + c.blocks));
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list_opening(input_names(3)) + header_echo(header) + c.messages));
}

// The case name becomes the last part of the test name, so each one has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PeriodMerge, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A station record as the program writes it, its values made from `k`, with its line end.
std::string written_station(int k) {
    char text[80];
    std::snprintf(text, sizeof text, " %8.3f %8.3f %4d %4d %8.3f %4d %8.3f %4d\r\n", k + 0.5, 100.0 + k, k % 1000,
                  k % 10, 250.0 + k, k % 100, 1000.0 + k, k % 7);
    return text;
}

// `stations` lines of one station's values each, spelled shorter than written, from value
// `k` on, each ended by `line_end`.
std::string value_lines(int stations, int k, const std::string& line_end = "\r\n") {
    std::string text;
    for (int s = k; s < k + stations; ++s) {
        char line[80];
        std::snprintf(line, sizeof line, "%.3f %.1f %d %d %.2f %d %.3f %d", s + 0.5, 100.0 + s, s % 1000, s % 10,
                      250.0 + s, s % 100, 1000.0 + s, s % 7);
        text += line + line_end;
    }
    return text;
}

// `stations` lines of one station's values each, spelled as list-directed writers spell them
// (wide columns, nine significant digits), from value `k` on.
std::string listed_lines(int stations, int k) {
    std::string text;
    for (int s = k; s < k + stations; ++s) {
        char line[160];
        std::snprintf(line, sizeof line, " %#15.9g %#15.9g %11d %11d %#15.9g %11d %#15.9g %11d\r\n", s + 0.5,
                      100.0 + s, s % 1000, s % 10, 250.0 + s, s % 100, 1000.0 + s, s % 7);
        text += line;
    }
    return text;
}

// `text` with a plus sign in the blank before `value`.
std::string with_plus(std::string text, const std::string& value) {
    text[text.find(value) - 1] = '+';
    return text;
}

std::string stamp_line(int period) { return "2013 32 " + std::to_string(period) + " 0 2013 32 " + std::to_string(period + 1) + " 0\r\n"; }

// A block of `stations` records as written, from value `k` on, with `between` after each.
std::string written_block(int period, int stations, int k, const std::string& between = "") {
    std::string text = stamp_line(period);
    for (int s = 0; s < stations; ++s) text += written_station(k + s) + between;
    return text;
}

// A block of `stations` records as written, from value `k` on, laid end to end on the stamp's
// line, and `last` (a station's values spelled otherwise, or none) after them.
std::string written_line_block(int period, int stations, int k, const std::string& last = "") {
    std::string text = stamp_line(period);
    text.resize(text.size() - 2);
    for (int s = 0; s < stations; ++s) {
        const std::string station = written_station(k + s);
        text += station.substr(0, station.size() - 2);
    }
    return text + last + "\r\n";
}

// A block's lines (such as value_lines after a stamp line) on one line.
std::string one_line(const std::string& lines) {
    std::string line;
    for (std::size_t at = 0; at + 2 < lines.size(); ++at) {
        const bool line_end = lines[at] == '\r' && lines[at + 1] == '\n';
        line += line_end ? ' ' : lines[at];
        at += line_end ? 1 : 0;
    }
    return line + "\r\n";
}

std::string repeated(const std::string& text, int count) {
    std::string repeats;
    for (int i = 0; i < count; ++i) repeats += text;
    return repeats;
}

// Blocks read to be copied once, their records as written left where the reader holds them,
// reach the output as the same blocks read into the station table do: also where a later
// block of the same input or another leaves values as they were (nulls, a slash, a repeat
// of nulls), whether the records it keeps were left held by the input just before, by one
// further back past a block of fewer stations, or by the same input's block before, and
// whether the reader takes the text whole or in small windows, refilled as it goes.
TEST(PeriodMerge, BlocksCopiedOnceFromTheReaderWriteAsFromTheTable) {
    struct Input {
        int stations;
        std::string data;
    };
    const std::vector<std::vector<Input>> runs = {
        {{3, written_block(1, 3, 10) + written_block(2, 3, 20)},
         // Records as written apart, each taken into the table alone.
         {3, written_block(1, 3, 80, "\r\n") + written_block(2, 3, 90, "\r\n")},
         {1, written_block(1, 1, 30) + written_block(2, 1, 40)},
         {3, stamp_line(1) + written_station(50) + " 1.5,,7 8 2.5 9 1013.5 1\r\n" + written_station(51) + stamp_line(2) +
                 "/\r\n"},
         {3, written_block(1, 3, 60) + stamp_line(2) + written_station(70) + "4* 1 2 3 4\r\n" + written_station(71)}},
        // Records a later input takes one by one, then a null where an earlier run is held.
        {{3, written_block(1, 3, 10) + written_block(2, 3, 20)},
         {3, stamp_line(1) + written_station(50) + "\r\n" + written_station(51) + "\r\n" + " 1.5,,7 8 2.5 9 1013.5 1\r\n" +
                 stamp_line(2) + written_station(52) + "\r\n" + written_station(53) + "\r\n" + written_station(54)}},
        // One input: its earlier block's records are held by its own reader.
        {{3, written_block(1, 3, 10) + stamp_line(2) + written_station(20) + ",,9 9 9 9.5 9 9.5 9\r\n" + written_station(21) +
                 written_block(3, 3, 30) + stamp_line(4) + "/\r\n"}},
        // Records laid end to end on one line, held, then left as they were by later blocks;
        // a line whose last station is spelled otherwise, and one ended by a line feed alone.
        {{3, written_line_block(1, 3, 10) + written_line_block(2, 3, 20)},
         {3, written_line_block(1, 2, 30, " 1 2 3 4 5 6 7 8") + stamp_line(2) + "/\r\n"},
         {1, written_line_block(1, 1, 40) + stamp_line(2) + ",\r\n"},
         {3, stamp_line(1) + written_station(50) + "," + written_station(51) + written_station(52) +
                 written_line_block(2, 3, 60).replace(written_line_block(2, 3, 60).size() - 2, 2, "\n")}},
        // A line whose last record as written runs on into another value's digits: the
        // record is read value by value, alone on the line and after records taken as written.
        {{5, written_line_block(1, 1, 30, "7" + repeated(" 12", 32)) + written_line_block(2, 5, 20)},
         {5, written_line_block(1, 3, 40, "7" + repeated(" 12", 16)) + written_line_block(2, 5, 50)}},
        // Long lines of other spellings, a value across the 128th column (the first piece of a
        // line a block's read takes before looking for its end), one of them long; records as
        // written before a lone carriage return, which ends the record, after the block's
        // records and before its last; and a last line without its line end.
        {{3, one_line(stamp_line(1) + value_lines(3, 10)) + one_line(stamp_line(2) + value_lines(3, 20))},
         {3, stamp_line(1).substr(0, stamp_line(1).size() - 2) + std::string(84, ' ') + " 1.5 2 3 4 " + std::string(40, '0') +
                 "5.25 6 7 8\r\n" + value_lines(2, 30) + written_line_block(2, 3, 40)},
         {3, written_line_block(1, 3, 50).insert(written_line_block(1, 3, 50).size() - 2, "\r 1 2") +
                 written_line_block(2, 2, 60, "\r hidden\n" + written_station(70).substr(0, written_station(70).size() - 2))},
         {3, written_line_block(1, 3, 80) + written_line_block(2, 3, 90).substr(0, written_line_block(2, 3, 90).size() - 2)}},
        // Long lines of list-directed spellings, whose station groups are taken together in
        // the line as the reader holds it: a block that fills its line, one with a group the
        // digits do not decide (a plus sign) that is read on value by value, and one of more
        // stations than a window holds.
        {{3, one_line(stamp_line(1) + listed_lines(3, 10)) + one_line(stamp_line(2) + listed_lines(3, 20))},
         {3, with_plus(one_line(stamp_line(1) + listed_lines(3, 30)), "31.5000000") +
                 one_line(stamp_line(2) + listed_lines(3, 40))},
         {40, one_line(stamp_line(1) + listed_lines(40, 50)) + one_line(stamp_line(2) + listed_lines(40, 90))}},
        // Records whose first values fill their fields, and records after more blanks than
        // their own.
        {{3, written_line_block(1, 3, 1000) + written_line_block(2, 3, 2000)},
         {3, written_line_block(1, 3, 10).insert(stamp_line(1).size() - 2, "   ") + written_line_block(2, 3, 20)}},
        // A line of more stations than a window holds, and longer than a batch the writer sends;
        // blocks after it that leave every value as it was, of the same input and of another.
        {{80, written_line_block(1, 80, 100) + stamp_line(2) + "/\r\n"},
         {80, written_line_block(1, 80, 300) + written_line_block(2, 80, 400)}},
        // Lines of one station's values each, taken as a run, after blocks whose records are
        // held: a run that fills the block, and one that a slash ends, which leaves the last
        // station the values of the block held before it.
        {{3, written_block(1, 3, 10) + written_block(2, 3, 20)},
         {3, stamp_line(1) + value_lines(3, 50) + stamp_line(2) + value_lines(2, 60, "\n") + "/\r\n"}},
        {{40, written_block(1, 40, 100) + written_block(2, 40, 200)},
         {40, stamp_line(1) + value_lines(40, 300) + stamp_line(2) + value_lines(30, 400) + "/\r\n"}},
        // Values spelled otherwise before records as written in the same block.
        {{2, stamp_line(1) + "1 2 3 4 5 6 7 8\r\n" + written_station(10) + written_block(2, 2, 20)},
         {2, written_block(1, 2, 30) + stamp_line(2) + written_station(40) + "/\r\n"}},
    };
    for (std::size_t r = 0; r < runs.size() * 2; ++r) {
        const bool in_windows = r % 2 == 1;
        SCOPED_TRACE("run " + std::to_string(r / 2 + 1) + (in_windows ? " in windows" : ""));
        const std::vector<Input>& inputs = runs[r / 2];
        auto copied_table = std::make_unique<StationRecords>();
        auto read_table = std::make_unique<StationRecords>();
        DataBlockReader copied(*copied_table);
        DataBlockReader read(*read_table);
        std::vector<RecordReader> copied_in;
        std::vector<RecordReader> read_in;
        constexpr std::size_t kWindow = 256;  // a block of three stations and a little more
        for (const Input& input : inputs) {
            copied_in.push_back(in_windows ? RecordReader::over_bytes_in_window(input.data, kWindow)
                                           : RecordReader::over_bytes(input.data));
            read_in.push_back(RecordReader::over_bytes(input.data));
        }
        RecordWriter copied_out;
        RecordWriter read_out;
        bool more = true;
        for (int period = 1; more; ++period) {
            for (std::size_t i = 0; i < inputs.size() && more; ++i) {
                PeriodStamp copied_stamp;
                PeriodStamp read_stamp;
                more = copied.read_to_copy(copied_in[i], inputs[i].stations, copied_stamp);
                EXPECT_EQ(read.read(read_in[i], inputs[i].stations, read_stamp), more) << "period " << period;
                if (!more) break;
                EXPECT_TRUE(copied_stamp == read_stamp);
                EXPECT_EQ(copied_in[i].record_number(), read_in[i].record_number()) << "period " << period;
                write_station_records(copied_out, *copied_table, copied, inputs[i].stations);
                write_station_records(read_out, *read_table, inputs[i].stations);
            }
        }
        EXPECT_EQ(copied_out.text(), read_out.text());
        EXPECT_GT(read_out.records_written(), 0);
    }
}

// A station ID record is read as its layout `I8` reads it, whether its digits are taken
// straight or not: the same ID or failure, and the record after it next, with its number.
TEST(StationIdRecord, ReadsAsItsLayoutReads) {
    constexpr RecordLayout kIdLayout = layout("I8");
    const std::string fields[] = {"   12345", "12345678", "00000042", "       7", "     -42", "        ",
                                  "   1 2 3", "  12345 ", "1234567",  "123456789", "    12a4", "\t  12345"};
    const std::string line_ends[] = {"\r\n", "\n", "\rx\n", " \r\n", ""};
    for (const std::string& field : fields) {
        for (const std::string& line_end : line_ends) {
            const std::string text = field + line_end + (line_end.empty() ? "" : "next\r\n");
            SCOPED_TRACE("\"" + text + "\"");
            RecordReader straight = RecordReader::over_bytes(text);
            RecordReader by_layout = RecordReader::over_bytes(text);
            std::int32_t straight_id = -1;
            std::int32_t layout_id = -1;
            std::string straight_failure;
            std::string layout_failure;
            try {
                read_station_id_record(straight, straight_id);
            } catch (const RunFailure& failure) {
                straight_failure = failure.what();
            }
            try {
                read_fixed(by_layout, kIdLayout, {layout_id});
            } catch (const RunFailure& failure) {
                layout_failure = failure.what();
            }
            EXPECT_EQ(straight_id, layout_id);
            EXPECT_EQ(straight_failure, layout_failure);
            std::string_view straight_next;
            std::string_view layout_next;
            EXPECT_EQ(straight.next_record(straight_next), by_layout.next_record(layout_next));
            EXPECT_EQ(straight_next, layout_next);
            EXPECT_EQ(straight.record_number(), by_layout.record_number());
        }
    }
}

}  // namespace
}  // namespace korvalen::testing
