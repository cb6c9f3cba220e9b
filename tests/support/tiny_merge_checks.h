#pragma once
// What a quiet merge of the tiny input leaves, checked in one place for the tests that end
// with one.

#include <gtest/gtest.h>

#include "support/run_harness.h"
#include "support/run_records.h"

namespace korvalen::testing {

// A run that merged one copy of the tiny input, control-file fields "a.dat" and "out.dat",
// without a word: status 0, its list file and output, and nothing on the console.
inline void expect_quiet_tiny_merge(const ScratchDir& dir, const RunResult& result) {
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(dir.read("korvalen.lst"), tiny_merge_list({"a.dat"}, "out.dat"));
    EXPECT_EQ(dir.read("out.dat"), tiny_merge_output());
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, "");
}

}  // namespace korvalen::testing
