// The checks of the input headers, seen from outside: for each way three inputs can disagree,
// the message in the list file and the header records the output holds when the run stops.

#include <functional>

#include <gtest/gtest.h>

#include "surf_fixture.h"

namespace korvalen::testing {
namespace {

// Runs whole merges on inputs that differ from a passing set in one chosen way and compares the
// list file, the output file and the exit status with what the stop should leave. Each entry of
// kCases changes the result of passing_inputs, run_merge runs the program on it, and the expected
// records are then built from the same changed inputs. Written says how many header records had
// gone out by the stop, which pins down the order of the checks. These two stamps are the period
// in each input's header and the one hour of data it holds.
const Stamp kHeaderPeriod{2013, 1, 1, 0, 2013, 365, 24, 0};
const Stamp kFirstHour{2013, 1, 1, 0, 2013, 1, 2, 0};

// Replaces the ids and the data block together, so the block has a row for each station. The ids
// must be set first, because the block is built from input.stations(). number is the input's place
// counted from 1; merged_period counts the same way when it works out the expected rows.
void give_stations(SurfInput& input, int number, std::vector<std::int32_t> ids) {
    input.station_ids = std::move(ids);
    input.data = block_text(sample_block(number, input.stations(), 1, kFirstHour));
}

// Ids are distinct across inputs up to 1000 stations each: input 2 with 501 stations gets 2001 to
// 2501, and input 3 starts at 3001. Cases about station counts therefore cannot run into the
// duplicate check.
std::vector<std::int32_t> numbered_ids(int number, int count) {
    std::vector<std::int32_t> ids;
    for (int s = 1; s <= count; ++s) ids.push_back(number * 1000 + s);
    return ids;
}

// Three inputs that pass every check and hold one period each.
std::vector<SurfInput> passing_inputs() {
    // The inputs differ in shape on purpose of the expected sums: 2, 1 and 2 stations, and
    // comments in the first and third only, so the combined header has two comments and five
    // station ids.
    std::vector<SurfInput> inputs(3);
    const std::vector<std::vector<std::int32_t>> ids{{11, 12}, {21}, {31, 32}};
    for (int number = 1; number <= 3; ++number) {
        SurfInput& input = inputs[static_cast<std::size_t>(number - 1)];
        input.label = "Input " + std::to_string(number);
        if (number != 2) input.comments = {"Comment of input " + std::to_string(number)};
        input.projection = "LCC";
        input.time_zone = "UTC+0000";
        input.period = kHeaderPeriod;
        give_stations(input, number, ids[static_cast<std::size_t>(number - 1)]);
    }
    return inputs;
}

// How far the combined header got before the run stopped.
enum class Written { nothing, dataset, comments, codes, period, everything };

// Cuts the full combined header down to the records written before the stop. Pass the inputs after
// the case has changed them, since both the records and the comment total come from them.
Records written_part(const std::vector<SurfInput>& inputs, Written written) {
    Records header = combined_header(inputs);
    std::size_t comments = 0;
    for (const SurfInput& input : inputs) comments += input.comments.size();
    switch (written) {
        case Written::nothing: return {};
        case Written::dataset: header.resize(1); break;
        // Four records besides the comments: the dataset record, the comment count and the two
        // added comment lines. The codes then add projection and time zone, and the period adds
        // one more. With the two comments of the passing inputs the cuts fall at 6, 8 and 9
        // records, and the station ids follow.
        case Written::comments: header.resize(4 + comments); break;
        case Written::codes: header.resize(6 + comments); break;
        case Written::period: header.resize(7 + comments); break;
        case Written::everything: break;
    }
    return header;
}

// The one period of a run that passed, and the report after it.
Records merged_period(const std::vector<SurfInput>& inputs) {
    // One stamp for the merged block, then the rows input by input and, within an input, in
    // station order.
    Records records{stamp_record(kFirstHour)};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (int s = 1; s <= inputs[i].stations(); ++s) {
            records.push_back(station_record(sample_row(static_cast<int>(i + 1), s, 1)));
        }
    }
    return records;
}

// input counts from 1, hence the index one lower. The name is taken from a list of three, so this
// fits runs with three inputs.
Records file_type_error(int input, const std::string& file_type) {
    return {"",
            "",
            " Error - Input file is not a SURF.DAT file",
            " Input file #  " + std::to_string(input) + "   filename: " + pad(input_names(3)[input - 1], 132),
            " File type: " + pad(file_type, 16) + " (read from record #1 of file)"};
}

Records file_version_error(int input, const std::string& version) {
    return {"",
            "",
            " Error - Input file is not a v2.1 SURF.DAT file",
            " Input file #  " + std::to_string(input) + "   filename: " + pad(input_names(3)[input - 1], 132),
            " File version: " + pad(version, 16) + " (read from record #1 of file)"};
}

// Each mismatch gets its own heading, so a list can hold the same one twice. These constants must
// stay above kCases, which copies them while the file's globals are being initialised in order.
const Records kProjectionHeading{" ", " Error - Map projection variables does not match in all input SURF.DAT files"};
const Records kTimeZoneHeading{" ", " Error - Time zone does not match in all input SURF.DAT files"};

// One disagreement and its effects. A refused input still ends with exit status 0, so the default
// covers those cases; the cases with 12 are the ones where an input runs out of records, and they
// expect no message.
struct HeaderCase {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<void(std::vector<SurfInput>&)> change;  // made to the passing inputs
    Written written;
    Records messages;
    int exit_status = 0;
};

const HeaderCase kCases[] = {
    {"LowerCaseFileTypeIsAccepted", [](auto& in) { in[0].file_type = "surf.dat"; }, Written::everything, {}},
    {"MixedCaseFileType", [](auto& in) { in[1].file_type = "Surf.Dat"; }, Written::nothing,
     file_type_error(2, "Surf.Dat")},
    {"FileTypeAfterABlank", [](auto& in) { in[1].file_type = " SURF.DAT"; }, Written::nothing,
     file_type_error(2, " SURF.DAT")},
    {"FileTypeWithTextAfterIt", [](auto& in) { in[1].file_type = "SURF.DAT  v2"; }, Written::nothing,
     file_type_error(2, "SURF.DAT  v2")},
    {"Version2Point10", [](auto& in) { in[1].file_version = "2.10"; }, Written::nothing,
     file_version_error(2, "2.10")},
    {"VersionAfterABlank", [](auto& in) { in[1].file_version = " 2.1"; }, Written::nothing,
     file_version_error(2, " 2.1")},
    {"OnlyTheFirstRefusedInputIsReported",
     [](auto& in) {
         // Inputs 2 and 3 are both bad, but only input 2 may appear in the list.
         in[1].file_type = "SURF.DAX";
         in[2].file_version = "2.0";
     },
     Written::nothing, file_type_error(2, "SURF.DAX")},
    {"InputsAfterARefusedOneAreNotRead",
     [](auto& in) {
         in[1].file_version = "2.2";
         // An empty third file: reading it would run into its end, so exit status 0 shows the run
         // stopped at input 2.
         in[2].ends_after_records = 0;
     },
     Written::nothing, file_version_error(2, "2.2")},

    {"NegativeCommentCountOfTheFirstSuchInput",
     [](auto& in) {
         // Input 2 has no comments to clear; the third input's are removed so that none follow its
         // negative count.
         in[1].comment_count = -1;
         in[2].comment_count = -2;
         in[2].comments.clear();
     },
     Written::dataset, {" ", " Error - number of comment records is negative", " File:  2  NCOMM =  -1"}},
    {"NegativeCommentCountIsCheckedAfterEveryCountIsRead",
     [](auto& in) {
         // Input 3 keeps only its first record, so its count cannot be read. Status 12 without a
         // message shows that this comes before the negative count of input 1 is looked at.
         in[0].comment_count = -1;
         in[0].comments.clear();
         in[2].ends_after_records = 1;
     },
     Written::dataset, {}, 12},
    {"OutputCommentCountWrapsIn32Bits",
     [](auto& in) {
         // Two inputs are needed for the sum: 2 * 2147483647 plus the two added comment lines is
         // 4294967296, which is 2 to the power 32 and leaves 0 in 32 bits.
         in.resize(2);
         for (SurfInput& input : in) {
             input.comment_count = 2147483647;
             input.comments.clear();
         }
         in[0].ends_after_records = 2;  // the count is written; the first comment is missing
     },
     Written::comments, {}, 12},

    {"TimeZoneAndProjectionGroupsInInputOrder",
     [](auto& in) {
         // The expected messages show the order: input 2 is finished before input 3, and within
         // input 3 the projection comes before the time zone.
         in[1].time_zone = "UTC-0600";
         in[2].projection = "UTM";
         in[2].time_zone = "UTC-0700";
     },
     Written::comments,
     kTimeZoneHeading + Records{" File:  2  CTZ = UTC-0600 CTZ (File 1) = UTC+0000"} + kProjectionHeading +
         Records{" File:  3  CPMAP = UTM      CPMAP (File 1) = LCC     "} + kTimeZoneHeading +
         Records{" File:  3  CTZ = UTC-0700 CTZ (File 1) = UTC+0000"}},
    {"ProjectionsDifferInCaseAndAfterTheLastNonBlank",
     [](auto& in) {
         // Letter case counts, and so does the eighth column: "LCC    x" is exactly eight
         // characters and differs from the first input only in the last.
         in[1].projection = "lcc";
         in[2].projection = "LCC    x";
     },
     Written::comments,
     kProjectionHeading + Records{" File:  2  CPMAP = lcc      CPMAP (File 1) = LCC     "} + kProjectionHeading +
         Records{" File:  3  CPMAP = LCC    x CPMAP (File 1) = LCC     "}},

    {"PeriodBlockListsEveryInputWhenOnlyAnEndDiffers", [](auto& in) { in[1].period.end_hour = 23; },
     Written::codes,
     {" ", " Error - Dates/times of data in input SURF.DAT files do not match",
      " File:  1 Starting yr,jul day,hr,sec =  2013 1 1 0", " File:  2 Starting yr,jul day,hr,sec =  2013 1 1 0",
      " File:  3 Starting yr,jul day,hr,sec =  2013 1 1 0", " ",
      " File:  1   Ending yr,jul day,hr,sec =  2013 365 24 0", " File:  2   Ending yr,jul day,hr,sec =  2013 365 23 0",
      " File:  3   Ending yr,jul day,hr,sec =  2013 365 24 0"}},
    {"PeriodIsCheckedBeforeStationCounts",
     [](auto& in) {
         // Input 2 is also over the station limit, yet the list may hold only the period message.
         in[2].period.begin_second = 1;
         give_stations(in[1], 2, numbered_ids(2, 501));
     },
     Written::codes,
     {" ", " Error - Dates/times of data in input SURF.DAT files do not match",
      " File:  1 Starting yr,jul day,hr,sec =  2013 1 1 0", " File:  2 Starting yr,jul day,hr,sec =  2013 1 1 0",
      " File:  3 Starting yr,jul day,hr,sec =  2013 1 1 1", " ",
      " File:  1   Ending yr,jul day,hr,sec =  2013 365 24 0", " File:  2   Ending yr,jul day,hr,sec =  2013 365 24 0",
      " File:  3   Ending yr,jul day,hr,sec =  2013 365 24 0"}},

    {"FiveHundredStationsAreAccepted", [](auto& in) { give_stations(in[0], 1, numbered_ids(1, 500)); },
     Written::everything, {}},
    {"FirstInputOverFiveHundredStations",
     [](auto& in) {
         give_stations(in[1], 2, numbered_ids(2, 501));
         give_stations(in[2], 3, numbered_ids(3, 600));
     },
     Written::codes, {" ", " Error - number of stations exceeds maximum", " File:  2  NSSTA =  501  MXSTA =  500"}},
    {"NegativeStationCountBeforeALaterCountOverTheLimit",
     [](auto& in) {
         // Together with the next case this shows that the two station-count checks go input by
         // input: the first bad input is reported, whichever check it fails.
         in[1].station_count = -1;
         in[1].station_ids.clear();
         give_stations(in[2], 3, numbered_ids(3, 501));
     },
     Written::codes, {" ", " Error - number of stations is negative", " File:  2  NSSTA =  -1"}},
    {"CountOverTheLimitBeforeALaterNegativeCount",
     [](auto& in) {
         give_stations(in[1], 2, numbered_ids(2, 501));
         in[2].station_count = -3;
         in[2].station_ids.clear();
     },
     Written::codes, {" ", " Error - number of stations exceeds maximum", " File:  2  NSSTA =  501  MXSTA =  500"}},

    {"DuplicateAcrossInputs",
     [](auto& in) {
         // 42 is the second station of input 1 and the first of input 3; the message gives these
         // places, counted from 1 within each input.
         give_stations(in[0], 1, {10, 42, 11});
         give_stations(in[2], 3, {42, 30});
     },
     Written::period,
     {" ", " Error -- duplicate station IDs in file", " File:  1  Station:  2  and File:  3  and Station:  1  match",
      " IDs =  42 42"}},
    {"DuplicateWithinTheOnlyInput",
     [](auto& in) {
         // One input is enough for a duplicate, so both places name file 1.
         in.resize(1);
         give_stations(in[0], 1, {5, 6, 5});
     },
     Written::period,
     {" ", " Error -- duplicate station IDs in file", " File:  1  Station:  1  and File:  1  and Station:  3  match",
      " IDs =  5 5"}},
    {"IdThreeTimesNamesItsFirstTwoPlaces",
     [](auto& in) {
         give_stations(in[0], 1, {7, 8});
         give_stations(in[1], 2, {7});
         give_stations(in[2], 3, {9, 7});
     },
     Written::period,
     {" ", " Error -- duplicate station IDs in file", " File:  1  Station:  1  and File:  2  and Station:  1  match",
      " IDs =  7 7"}},
    {"EarliestRepeatedStationIsReported",
     [](auto& in) {
         // Reading in order, 2 is the first id seen again, in input 2. The expected report is for
         // 1, because the station whose first place comes earliest wins.
         give_stations(in[0], 1, {1, 2});
         give_stations(in[1], 2, {2});
         give_stations(in[2], 3, {1});
     },
     Written::period,
     {" ", " Error -- duplicate station IDs in file", " File:  1  Station:  1  and File:  3  and Station:  1  match",
      " IDs =  1 1"}},
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of HeaderCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class HeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

// Starts from a new passing set and a new directory for each case, so no change carries over to
// the next.
TEST_P(HeaderCheck, ListAndOutputAtTheStop) {
    const HeaderCase& c = GetParam();
    std::vector<SurfInput> inputs = passing_inputs();
    c.change(inputs);
    ScratchDir dir;
    RunResult result = run_merge(dir, inputs);

    Records header = written_part(inputs, c.written);
    // Output and list start from the same header records, as the list repeats what the output was
    // given.
    Records output = header;
    // Takes the current number of inputs, because some cases drop one or two.
    Records list = list_opening(input_names(inputs.size()));
    // A run stopped before any header record was written has no echo in its list.
    if (!header.empty()) list = list + header_echo(header);
    list = list + c.messages;
    // Only a run that passes each check goes on to the data, so the merged hour and the closing
    // report are expected here alone.
    if (c.written == Written::everything) {
        output = output + merged_period(inputs);
        list = list + end_report(kFirstHour);
    }
    EXPECT_EQ(result.exit_status, c.exit_status) << result.standard_error;
    EXPECT_EQ(result.standard_output, "");
    EXPECT_TRUE(holds_records(dir.read("out.dat"), output));
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list));
}

// Turns each case's name into the test's suffix, so a single disagreement can be selected and run
// by name.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The last input is the refused one, so the first two have passed their checks by then. The old
// content must still be there byte for byte, which means the output is not emptied before the
// third input has been checked.
TEST(HeaderCheckOutput, RefusedFileTypeLeavesAnEarlierOutputUnchanged) {
    std::vector<SurfInput> inputs = passing_inputs();
    inputs[2].file_type = "SURFDAT";
    ScratchDir dir;
    dir.write("out.dat", "output of an earlier run\r\n");
    RunResult result = run_merge(dir, inputs);

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(dir.read("out.dat"), "output of an earlier run\r\n");
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list_opening(input_names(3)) + file_type_error(3, "SURFDAT")));
}

}  // namespace
}  // namespace korvalen::testing
