// The ways a run ends, seen from outside: exit status, console and the list file's bytes.

#include <gtest/gtest.h>

#include "run_harness.h"

namespace korvalen::testing {
namespace {

const std::string kBanner = crlf_lines({" KORVALEN:     Version: 1.0             ",
                                        "               Level: 130510          "});

TEST(DriverEndings, NoControlFileLeavesAnEarlierListFileUnchanged) {
    ScratchDir dir;
    RunResult first = dir.run();
    EXPECT_EQ(first.exit_status, 8);
    EXPECT_FALSE(dir.exists("korvalen.lst"));
    EXPECT_NE(first.standard_error.find("korvalen.inp"), std::string::npos);

    dir.write("korvalen.lst", "earlier run\r\n");
    EXPECT_EQ(dir.run().exit_status, 8);
    EXPECT_EQ(dir.read("korvalen.lst"), "earlier run\r\n");
}

TEST(DriverEndings, EmptyControlFileEndsAfterTheBanner) {
    ScratchDir dir;
    dir.write("korvalen.inp", "");
    RunResult result = dir.run();
    EXPECT_EQ(result.exit_status, 12);
    EXPECT_EQ(dir.read("korvalen.lst"), kBanner);
    EXPECT_EQ(result.standard_output, "");
}

}  // namespace
}  // namespace korvalen::testing
