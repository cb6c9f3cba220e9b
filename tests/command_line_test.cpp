// The command line: --help and --version answer on standard output, any other argument is
// refused, and none of them touches a file; a run is started only without arguments.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include "support/run_harness.h"
#include "support/run_records.h"
#include "support/tiny_merge_checks.h"

namespace korvalen::testing {
namespace {

namespace fs = std::filesystem;

struct FileState {
    std::string bytes;
    fs::file_time_type modified;
    bool operator==(const FileState&) const = default;
};

// Every file of the directory with its bytes and its modification time.
std::map<std::string, FileState> files_of(const ScratchDir& dir) {
    std::map<std::string, FileState> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        files[name] = FileState{*dir.read(name), entry.last_write_time()};
    }
    return files;
}

// A directory ready for a merge over an earlier output, with no list file yet. Every file is
// dated a day back, so that a write in the run would show in its time whatever the clock's
// resolution.
void prepare_merge(const ScratchDir& dir) {
    dir.write("korvalen.inp", control_file({"a.dat"}, "out.dat"));
    dir.write("a.dat", kTinyInput);
    dir.write("out.dat", "earlier output\r\n");
    const fs::file_time_type day_back = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const char* name : {"korvalen.inp", "a.dat", "out.dat"}) fs::last_write_time(dir.path() / name, day_back);
}

// The line as the program's standard output holds it: a text stream on Windows ends it
// with a carriage return and line feed.
bool is_line(const std::string& output, std::string_view line) {
    const std::string text(line);
    return output == text + "\n" || output == text + "\r\n";
}

bool mentions(const std::string& text, std::string_view fact) { return text.find(fact) != std::string::npos; }

TEST(CommandLine, HelpPrintsTheUsageAndTouchesNoFile) {
    std::vector<std::string> spellings{"--help", "-h"};
    if (program_runs_on_windows()) spellings.push_back("/?");
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        ScratchDir dir;
        prepare_merge(dir);
        const auto before = files_of(dir);
        RunResult result = dir.run({}, {spelling});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.standard_error, "");
        for (std::string_view fact : {"korvalen.inp", "korvalen.lst", "columns 36-45", "record n + 3",
                                      "Exit status", "  4   ", "  8   ", "  12  ", "--version"}) {
            EXPECT_TRUE(mentions(result.standard_output, fact)) << fact << " in\n" << result.standard_output;
        }
        EXPECT_TRUE(mentions(result.standard_output, program_runs_on_windows() ? "korvalen.txt" : "man korvalen"))
            << result.standard_output;
        EXPECT_EQ(files_of(dir), before);
    }
}

TEST(CommandLine, VersionPrintsOneLineAndTouchesNoFile) {
    ScratchDir dir;
    prepare_merge(dir);
    const auto before = files_of(dir);
    RunResult result = dir.run({}, {"--version"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(is_line(result.standard_output, "korvalen 1.0 (level 130510)")) << result.standard_output;
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(files_of(dir), before);
}

TEST(CommandLine, AnyOtherArgumentIsRefusedAndTouchesNoFile) {
    const struct {
        std::vector<std::string> arguments;
        std::string shown;  // the first argument as the diagnostic names it
    } cases[] = {
        {{"in1.dat", "in2.dat"}, "\"in1.dat\""},
        {{"-x"}, "\"-x\""},
        {{"--HELP"}, "\"--HELP\""},
        {{""}, "\"\""},
        {{"--help", "in1.dat"}, "\"--help\""},
        {{"--version", "--help"}, "\"--version\""},
        {{"/?"}, "\"/?\""},
    };
    for (const auto& c : cases) {
        if (c.arguments[0] == "/?" && program_runs_on_windows()) continue;
        SCOPED_TRACE(c.shown);
        ScratchDir dir;
        prepare_merge(dir);
        const auto before = files_of(dir);
        RunResult result = dir.run({}, c.arguments);
        EXPECT_EQ(result.exit_status, 8);
        EXPECT_EQ(result.standard_output, "");
        for (const std::string& fact : {c.shown, std::string("takes no arguments"), std::string("--help")}) {
            EXPECT_TRUE(mentions(result.standard_error, fact)) << fact << " in\n" << result.standard_error;
        }
        EXPECT_EQ(files_of(dir), before);
    }
}

// The same directory, run without arguments: the merge writes the list file and the output,
// as each case above would have shown had it run.
TEST(CommandLine, WithoutArgumentsTheRunMerges) {
    ScratchDir dir;
    prepare_merge(dir);
    expect_quiet_tiny_merge(dir, dir.run());
}

}  // namespace
}  // namespace korvalen::testing
