// A whole merge of three inputs whose data blocks are laid out in different ways: the output
// file and the list file, record for record, and the output merged again on its own.

#include <gtest/gtest.h>

#include "support/surf_fixture.h"

namespace korvalen::testing {
namespace {

const Stamp kPeriod1{2013, 365, 21, 0, 2013, 365, 22, 0};
const Stamp kPeriod2{2013, 365, 22, 0, 2013, 365, 23, 0};
const Stamp kPeriod3{2013, 365, 23, 0, 2014, 1, 0, 0};

const std::string kLongComment =
    "Set C comment two runs past column eighty; all of this text fits in 80 columns.." "CUT AWAY";

// Input 1: three stations, every value on a line of its own.
SurfInput first_input() {
    SurfInput input;
    input.label = "Station set A";
    input.comments = {"Hourly surface data, set A"};
    input.period = {2013, 365, 21, 0, 2014, 1, 0, 0};
    input.station_ids = {14732, 94728, 4781};
    const std::vector<DataBlock> blocks{
        {kPeriod1,
         {{2.5f, 270.0f, 30, 8, 283.15f, 65, 1013.2f, 0},
          {-0.5f, 0.0f, 0, 0, -0.0004f, 99, 9999.0f, 9999},
          {10.0f, 180.5f, 12, 4, 271.5f, 80, 1001.0f, 1}}},
        {kPeriod2,
         {{3.0f, 275.0f, 31, 7, 282.55f, 70, 1013.0f, 0},
          {0.125f, 90.0f, 1, 2, 280.0f, 50, 1000.25f, 2},
          {11.0f, 181.0f, 13, 5, 271.0f, 81, 1002.0f, 1}}},
        {kPeriod3,
         {{3.5f, 280.0f, 32, 6, 281.95f, 75, 1012.8f, 0},
          {0.25f, 91.0f, 1, 3, 279.5f, 51, 1000.5f, 3},
          {12.0f, 182.0f, 14, 6, 270.5f, 82, 1003.0f, 1}}},
    };
    for (const DataBlock& block : blocks) input.data += block_text(block, BlockLayout::one_value_per_line);
    return input;
}

// Input 2: no stations, so each block is a stamp alone; commas, a split stamp and text after
// the last value of a block.
SurfInput second_input() {
    SurfInput input;
    input.label = "Set B";
    input.period = {2013, 365, 21, 0, 2014, 1, 0, 0};
    input.data =
        "2013,365,21,0,2013,365,22,0\r\n"
        "2013 365 22 0\r\n2013 365 23 0 trailing words are ignored\r\n"
        "2013 365 23 0 2014 1 0 0\r\n";
    return input;
}

// Input 3: four stations; the first block on one line, the second with tabs, the third with
// repeat counts, nulls and a slash. Input 2 has no stations, so a null keeps what input 1's
// station in the same place left in the shared value tables this period; the slash keeps
// what input 3's own fourth station held the period before.
SurfInput third_input() {
    SurfInput input;
    input.file_type = "surf.dat";
    input.label = "Station set C, read last";
    input.comments = {"Set C comment one", kLongComment};
    input.projection = "UTM      17N";  // only columns 1-8 are the projection
    input.period = {2013, 365, 21, 0, 2014, 1, 0, 0};
    input.station_ids = {1, 22, 333, 4444};
    input.data =
        "2013 365 21 0 2013 365 22 0 1.5 2.5 1 2 3.5 3 4.5 4 5.5 6.5 5 6 7.5 7 8.5 8"
        " 9.5 10.5 9 10 11.5 11 12.5 12 13.5 14.5 13 14 15.5 15 16.5 16\r\n"
        "2013\t365\t22\t0\t2013\t365\t23\t0\r\n"
        "1.75\t2.75\t1\t2\t3.75\t3\t4.75\t4\r\n"
        "-1 \t-2\t -3\t\t-4 -5 -6 -7 -8\r\n"
        "\t100 200 300 400 500 600 700 800\t\r\n"
        "0 0 0 0 0 0 0 0\r\n"
        "2013 365 23 0 2014 1 4*0 7 8 ,, 9 10.5 11\r\n"
        "2*1.25 2*6 2* 77 5\r\n"
        "3*8 9 9.5 10 10.5 11\r\n"
        "20.5 / the slash leaves the rest of this station as it was\r\n";
    return input;
}

const Records kOutputHeader{
    padded("surf.dat", 16) + padded("2.1", 16) + padded("Station set C, read last", 64),
    " 5",
    "Produced by KORVALEN  - Version: 1.0               Level: 130510          ",
    "Following comment lines from each input SURF.DAT file",
    padded("Hourly surface data, set A", 80),
    padded("Set C comment one", 80),
    "Set C comment two runs past column eighty; all of this text fits in 80 columns..",
    "UTM     ",
    "UTC-0500",
    "  2013 365  21     0  2014   1   0     0    7",
    "   14732",
    "   94728",
    "    4781",
    "       1",
    "      22",
    "     333",
    "    4444",
};

const Records kOutputBlocks{
    "2013 365  21    0   2013 365  22    0",
    "    2.500  270.000   30    8  283.150   65 1013.200    0",
    "   -0.500    0.000    0    0    0.000   99 9999.000 9999",
    "   10.000  180.500   12    4  271.500   80 1001.000    1",
    "    1.500    2.500    1    2    3.500    3    4.500    4",
    "    5.500    6.500    5    6    7.500    7    8.500    8",
    "    9.500   10.500    9   10   11.500   11   12.500   12",
    "   13.500   14.500   13   14   15.500   15   16.500   16",
    "2013 365  22    0   2013 365  23    0",
    "    3.000  275.000   31    7  282.550   70 1013.000    0",
    "    0.125   90.000    1    2  280.000   50 1000.250    2",
    "   11.000  181.000   13    5  271.000   81 1002.000    1",
    "    1.750    2.750    1    2    3.750    3    4.750    4",
    "   -1.000   -2.000   -3   -4   -5.000   -6   -7.000   -8",
    "  100.000  200.000  300  400  500.000  600  700.000  800",
    "    0.000    0.000    0    0    0.000    0    0.000    0",
    "2013 365  23    0   2014   1   0    0",
    "    3.500  280.000   32    6  281.950   75 1012.800    0",
    "    0.250   91.000    1    3  279.500   51 1000.500    3",
    "   12.000  182.000   14    6  270.500   82 1003.000    1",
    "    0.000    0.000    7    8  281.950    9   10.500   11",
    "    1.250    1.250    6    6  279.500   51   77.000    5",
    "    8.000    8.000    8    9    9.500   10   10.500   11",
    "   20.500    0.000    0    0    0.000    0    0.000    0",
};

const Records kReport{
    "",
    "",
    "Date/time of last record processed:",
    " ",
    "    Beginning YY, JJJ, HH, SSSS =  2013 365 23 0",
    "       Ending YY, JJJ, HH, SSSS =  2014 1 0 0",
};

void write_three_inputs(const ScratchDir& dir) {
    dir.write("first.dat", surf_file(first_input()));
    dir.write("second.dat", surf_file(second_input()));
    dir.write("third.dat", surf_file(third_input()));
    dir.write("korvalen.inp", control_file({"first.dat", "second.dat", "third.dat"}, "merged.dat"));
}

TEST(FullMerge, ThreeInputsGiveTheCombinedHeaderAndEveryPeriod) {
    ScratchDir dir;
    write_three_inputs(dir);
    RunResult result = dir.run();

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, "");
    EXPECT_TRUE(holds_records(dir.read("merged.dat"), kOutputHeader + kOutputBlocks));
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"),
                              list_opening({"first.dat", "second.dat", "third.dat"}, "merged.dat") +
                                  Records{" ", " Header records of output SURF.DAT file"} + kOutputHeader +
                                  kReport));
}

TEST(FullMerge, OutputAndListFilesHoldOnlyTheRunsRecordsWhateverTheyHeldBefore) {
    for (const std::string& before : {std::string(), std::string(200000, 'x')}) {
        ScratchDir dir;
        write_three_inputs(dir);
        dir.write("merged.dat", before);
        dir.write("korvalen.lst", before);
        RunResult result = dir.run();

        EXPECT_EQ(result.exit_status, 0) << before.size() << " bytes before";
        EXPECT_TRUE(holds_records(dir.read("merged.dat"), kOutputHeader + kOutputBlocks)) << before.size();
        EXPECT_TRUE(holds_records(dir.read("korvalen.lst"),
                                  list_opening({"first.dat", "second.dat", "third.dat"}, "merged.dat") +
                                      Records{" ", " Header records of output SURF.DAT file"} + kOutputHeader +
                                      kReport))
            << before.size();
    }
}

TEST(FullMerge, MergedOutputReadAsTheOnlyInputGivesTheSameDataBlocks) {
    ScratchDir dir;
    write_three_inputs(dir);
    ASSERT_EQ(dir.run().exit_status, 0);
    std::optional<std::string> merged = dir.read("merged.dat");
    ASSERT_TRUE(merged);

    ScratchDir again;
    again.write("merged.dat", *merged);
    again.write("korvalen.inp", control_file({"merged.dat"}, "again.dat"));
    RunResult result = again.run();

    // The five comments of the first output, its own two added records among them and now
    // read as 80-column comments, follow the two comment records this run adds.
    Records header = kOutputHeader;
    header[1] = " 7";
    header.insert(header.begin() + 4, {padded(kOutputHeader[2], 80), padded(kOutputHeader[3], 80)});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(holds_records(again.read("again.dat"), header + kOutputBlocks));
    EXPECT_TRUE(holds_records(again.read("korvalen.lst"), list_opening({"merged.dat"}, "again.dat") +
                                                              Records{" ", " Header records of output SURF.DAT file"} +
                                                              header + kReport));
}

}  // namespace
}  // namespace korvalen::testing
