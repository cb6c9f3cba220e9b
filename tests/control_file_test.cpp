// The control file seen from outside: the banner, the input count with its two messages,
// the echo of every name, the names the run opens, and the console request for a blank name.

#include <gtest/gtest.h>

#include <regex>
#include <string_view>
#include <vector>

#include "run_harness.h"
#include "run_records.h"

namespace korvalen::testing {
namespace {

// True when `text` holds `number` standing alone, not as part of a longer number.
bool mentions_number(const std::string& text, int number) {
    // A digit on either side spoils the match: 36 is found in "columns 36-45" but not in "136",
    // and 2 is not found inside 2147483648. The alternatives ^ and $ let the number open or close
    // the text.
    return std::regex_search(text, std::regex("(^|[^0-9])" + std::to_string(number) + "([^0-9]|$)"));
}

Records with_banner(const Records& message) {
    Records records = banner();
    records.insert(records.end(), message.begin(), message.end());
    return records;
}

// `shown` goes in as it stands, so the caller passes all five columns of the number, blanks
// included: "   21" for 21. The two empty records are part of the message and count in the
// comparison.
Records too_many(const std::string& shown) {
    return {"", "", "Error in input file -- number of files to merge exceeds maximum",
            "     NFILES = " + shown, "     MXFILES =    20"};
}

Records none(const std::string& shown) {
    return {"", "", "Error in input file -- number of files to merge is zero",
            "     NFILES = " + shown};
}

struct CountCase {
    const char* reason;
    std::string field;  // the control record from column 36
    Records message;
};

// Exit status 0 goes with each of these messages: the list file alone tells why the run stopped.
// The field is ten columns, 36 to 45, so a 3 after ten blanks stands in column 46 and the count
// reads as zero. 123456 needs six columns where the message has five, hence the asterisks.
TEST(ControlFileCount, CountOutsideOneToTwentyStopsWithItsMessage) {
    const CountCase cases[] = {
        {"one above the limit", "21", too_many("   21")},
        {"left-justified in its field", "21        ", too_many("   21")},
        {"right-justified in its field", "        21", too_many("   21")},
        {"too wide for the message field", "123456", too_many("*****")},
        {"zero", "0", none("    0")},
        {"blank field", "", none("    0")},
        {"negative", "-5", none("   -5")},
        {"written from column 46 only", std::string(10, ' ') + "3", none("    0")},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        // No name records: a run that read a name after the message would fail on them.
        dir.write("korvalen.inp", control_text({"merge run", c.field}));
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(dir.read("korvalen.lst"), crlf_text(with_banner(c.message)));
        EXPECT_EQ(result.standard_output, "");
        EXPECT_EQ(result.standard_error, "");
    }
}

// The two kinds of failure have their own exit status: 4 for a character that is no part of a
// number, 8 for digits beyond a 32-bit signed integer. 2147483648 is one above the largest such
// value, and 9999999999 fills all ten columns of the field.
TEST(ControlFileCount, CountFieldThatIsNoNumberFailsAfterTheBanner) {
    const struct {
        const char* field;
        int exit_status;
    } cases[] = {{"3x", 4}, {"2147483648", 8}, {"9999999999", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ScratchDir dir;
        dir.write("korvalen.inp", control_text({"merge run", c.field, "a.dat", "out.dat"}));
        dir.write("a.dat", kTinyInput);
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, c.exit_status);
        EXPECT_EQ(dir.read("korvalen.lst"), crlf_text(banner()));
        EXPECT_FALSE(dir.exists("out.dat"));
        EXPECT_NE(result.standard_error.find("korvalen.inp"), std::string::npos) << result.standard_error;
        // The diagnostic has to lead to the place: record 2, and column 36, where the count field
        // starts. A 2 inside a longer number would not pass for the record number.
        EXPECT_TRUE(mentions_number(result.standard_error, 2)) << result.standard_error;
        EXPECT_TRUE(mentions_number(result.standard_error, 36)) << result.standard_error;
    }
}

// Twenty is the highest count accepted. The same name twenty times also means that one file must
// be readable as several inputs of a run.
TEST(ControlFileCount, TwentyInputsOfOneFileAreMerged) {
    ScratchDir dir;
    Records inputs(20, "a.dat");
    Records control{"merge run", "20"};
    control.insert(control.end(), inputs.begin(), inputs.end());
    control.push_back("out.dat");
    dir.write("korvalen.inp", control_text(control));
    dir.write("a.dat", kTinyInput);
    RunResult result = dir.run();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(dir.read("korvalen.lst"), tiny_merge_list(inputs, "out.dat"));
    EXPECT_EQ(dir.read("out.dat"), tiny_merge_output());
    EXPECT_EQ(dir.read("a.dat"), kTinyInput);
}

struct EchoCase {
    const char* reason;
    std::string input_field;  // control records from column 36
    std::string input_file;   // the file the run must open
    std::string output_field;
    std::string output_file;
};

TEST(ControlFileEcho, EchoShowsTheFieldAndTheRunOpensTheTrimmedName) {
    // 128 + 4 = 132 characters fill the name field to its last column, so the IGNORED put after it
    // in the case below starts in column 133 of the name and must not reach the file name.
    const std::string long_name = std::string(128, 'n') + ".dat";
    const EchoCase cases[] = {
        {"two leading blanks", "  a.dat", "a.dat", "out.dat", "out.dat"},
        {"a blank inside", "my data.dat", "my data.dat", "out.dat", "out.dat"},
        {"longer than 132 columns", long_name + "IGNORED", long_name, "out.dat", "out.dat"},
        {"a leading tab is no blank", "\ta.dat", "\ta.dat", "out.dat", "out.dat"},
        {"output with leading blanks", "a.dat", "a.dat", "   out.dat", "out.dat"},
        {"output with a blank inside", "a.dat", "a.dat", "new out.dat", "new out.dat"},
    };
    for (const EchoCase& c : cases) {
        SCOPED_TRACE(c.reason);
        // No Windows file can be named with a tab, so there the case has no file to open.
        if (program_runs_on_windows() && c.input_file.find('\t') != std::string::npos) continue;
        ScratchDir dir;
        dir.write("korvalen.inp", control_text({"merge run", "1", c.input_field, c.output_field}));
        // The input exists under the trimmed name alone; a run that kept the leading blanks or the
        // text past column 132 would find nothing to open.
        dir.write(c.input_file, kTinyInput);
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
        EXPECT_EQ(dir.read("korvalen.lst"), tiny_merge_list({c.input_field}, c.output_field));
        EXPECT_EQ(dir.read(c.output_file), tiny_merge_output());
    }
}

TEST(ControlFileEcho, ColumnsBeforeTheValuesAndRecordsAfterTheOutputAreIgnored) {
    ScratchDir dir;
    // The text before the values holds traps: 99x would fail as a count, and x.dat is a file that
    // does not exist. The 3x after the output name would fail too if it were read as a count.
    dir.write("korvalen.inp", crlf_lines({"",  // record 1 may be empty
                                          control_record("1", "NFILES 99x / given here"),
                                          control_record("a.dat", "input 1 ...... x.dat"),
                                          control_record("out.dat", "output"),
                                          control_record("3x"),
                                          "\t/ not a record of this run"}));
    dir.write("a.dat", kTinyInput);
    RunResult result = dir.run();
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(dir.read("korvalen.lst"), tiny_merge_list({"a.dat"}, "out.dat"));
    EXPECT_EQ(dir.read("out.dat"), tiny_merge_output());
}

struct RequestCase {
    const char* reason;
    std::string input_field;
    std::string output_field;
    std::string standard_input;
    int requests = 1;                  // how many times a name is asked for
    std::vector<std::string> told = {};  // what standard output tells between the requests
};

// How many times `text` holds `part`.
std::size_t occurrences(const std::string& text, std::string_view part) {
    // Matches do not overlap, since each search starts past the last match: "aa" is counted twice
    // in "aaaa". `part` must not be empty, or the search would stay at the same place for ever.
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A blank or malformed answer leads to another request, so `requests` is the number of answers
// used: "", three blanks, "my /a.dat" and "a.dat" make four. In the last case a.dat and 127 blanks
// fill 132 columns, and the CR LF that follows must be taken as the end of that line, not as more
// of the name or as another answer.
TEST(ControlFileNameRequest, BlankNameIsAskedOnTheConsoleAndTheListKeepsItBlank) {
    const RequestCase cases[] = {
        {"blank input name", "", "out.dat", "a.dat\n"},
        {"input name blank in all 132 columns", std::string(132, ' '), "out.dat", "a.dat\n"},
        {"blank output name", "a.dat", "", "out.dat\n"},
        {"both blank, inputs asked first", "", "", "a.dat\nout.dat\n", 2},
        {"asked again after blank and malformed answers, with the reason of a refused one", "", "out.dat",
         "\n   \nmy /a.dat\na.dat   \n", 4,
         {"\"my /a.dat\" is not a usable file name: a path separator stands directly after a blank"}},
        {"a NUL makes a typed name unusable", "", "out.dat", std::string("a.dat\0junk\na.dat\n", 18), 2,
         {"\"a.dat\\x00junk\" is not a usable file name: it holds a NUL byte"}},
        {"a separator ends a typed name", "", "out.dat", "sub/\na.dat\n", 2,
         {"\"sub/\" is not a usable file name: its last character is a path separator"}},
        {"a typed line is held to the 132 columns of the name field", "", "out.dat",
         "a.dat" + std::string(200, ' ') + "dropped\n"},
        {"a CR LF line end after a line that fills the field", "", "out.dat",
         "a.dat" + std::string(127, ' ') + "\r\n"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        dir.write("korvalen.inp", control_text({"merge run", "1", c.input_field, c.output_field}));
        dir.write("a.dat", kTinyInput);
        RunResult result = dir.run(c.standard_input);
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
        EXPECT_EQ(occurrences(result.standard_output, "Enter its file name"), c.requests) << result.standard_output;
        for (const std::string& part : c.told) {
            EXPECT_EQ(occurrences(result.standard_output, part), 1u) << result.standard_output;
        }
        // The list is compared with the field of the control file, so a typed name written into it
        // fails here.
        EXPECT_EQ(dir.read("korvalen.lst"), tiny_merge_list({c.input_field}, c.output_field));
        EXPECT_EQ(dir.read("out.dat"), tiny_merge_output());
    }
}

}  // namespace
}  // namespace korvalen::testing
