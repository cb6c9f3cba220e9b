// The ways a run ends, seen from outside: exit status, console and the list file's bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "support/run_harness.h"
#include "support/run_records.h"
#include "support/tiny_merge_checks.h"

namespace korvalen::testing {
namespace {

const std::string kBanner = crlf_text(banner());

// The list file of a run that ended once every name was read and echoed.
std::string echoed_list(const Records& input_fields, std::string_view output_field) {
    return crlf_text(list_opening(input_fields, output_field));
}

bool mentions(const std::string& text, std::string_view fact) {
    return text.find(fact) != std::string::npos;
}

// The control file is opened before the list file is touched: without it no list appears, and a
// list from before keeps its bytes. The second run is made in the same directory, so the list file
// is all that differs from the first.
TEST(DriverEndings, NoControlFileLeavesAnEarlierListFileUnchanged) {
    ScratchDir dir;
    RunResult first = dir.run();
    EXPECT_EQ(first.exit_status, 8);
    EXPECT_FALSE(dir.exists("korvalen.lst"));
    EXPECT_NE(first.standard_error.find("korvalen.inp"), std::string::npos);
    EXPECT_EQ(first.standard_output, "");

    dir.write("korvalen.lst", "earlier run\r\n");
    EXPECT_EQ(dir.run().exit_status, 8);
    EXPECT_EQ(dir.read("korvalen.lst"), "earlier run\r\n");
}

// A control file that exists but holds nothing gets further than a missing one: the banner is
// written, and the exit status is 12 for data that ended early instead of 8 for a file that cannot
// be opened.
TEST(DriverEndings, EmptyControlFileEndsAfterTheBanner) {
    ScratchDir dir;
    dir.write("korvalen.inp", "");
    RunResult result = dir.run();
    EXPECT_EQ(result.exit_status, 12);
    EXPECT_EQ(dir.read("korvalen.lst"), kBanner);
    EXPECT_EQ(result.standard_output, "");
}

// The record named as needed is one past the records given. With a count of 3 the input names are
// records 3 to 5 and the output name is record 6, so four records leave record 5 missing, which is
// input name 5 - 2 = 3. The wording also follows the count: "1 input", "3 inputs".
TEST(DriverEndings, ControlFileEndingEarlySaysWhatTheMissingRecordHolds) {
    const struct {
        Records control;
        std::string diagnostic;
    } cases[] = {
        {{}, "control file korvalen.inp is empty, where record 1 (any text, not used) and record 2, the input "
             "count in columns 36-45, were needed"},
        {{"merge run"}, "control file korvalen.inp ended after record 1, where record 2, the input count in "
                        "columns 36-45, was needed"},
        {{"merge run", "1"}, "control file korvalen.inp ended after record 2, where record 3, input file name 1 "
                             "(record 2 gives 1 input), was needed"},
        {{"merge run", "3", "a.dat", "b.dat"}, "control file korvalen.inp ended after record 4, where record 5, "
                                               "input file name 3 (record 2 gives 3 inputs), was needed"},
        {{"merge run", "3", "a.dat", "b.dat", "c.dat"}, "control file korvalen.inp ended after record 5, where "
                                                        "record 6, the output file name (record 2 gives 3 "
                                                        "inputs), was needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diagnostic);
        ScratchDir dir;
        dir.write("korvalen.inp", control_text(c.control));
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, 12);
        const std::string line = "korvalen: " + c.diagnostic;
        EXPECT_TRUE(result.standard_error == line + "\n" || result.standard_error == line + "\r\n")
            << result.standard_error;
    }
}

TEST(DriverEndings, ControlFileEndingAmongTheNamesKeepsTheEchoSoFar) {
    ScratchDir dir;
    dir.write("korvalen.inp", control_text({"merge run", "3", "a.dat", "b.dat"}));
    dir.write("a.dat", kTinyInput);
    dir.write("b.dat", kTinyInput);
    RunResult result = dir.run();
    EXPECT_EQ(result.exit_status, 12);
    EXPECT_EQ(dir.read("korvalen.lst"),
              kBanner + crlf_text({" ", " Input SURF.DAT files", input_echo(1, "a.dat"),
                                    input_echo(2, "b.dat")}));
    EXPECT_TRUE(mentions(result.standard_error, "korvalen.inp")) << result.standard_error;
}

TEST(DriverEndings, MissingInputEndsTheRunBeforeTheOutputIsOpened) {
    for (bool output_existed : {false, true}) {
        SCOPED_TRACE(output_existed ? "output existed" : "no output before");
        ScratchDir dir;
        // Input 3 is blank: opening it would ask for its name on the console.
        const Records inputs{"a.dat", "missing.dat", ""};
        dir.write("korvalen.inp", control_text({"merge run", "3", "a.dat", "missing.dat", "", "out.dat"}));
        dir.write("a.dat", kTinyInput);
        if (output_existed) dir.write("out.dat", "earlier output\r\n");
        // The answer is there so that a run that did ask for input 3 would get one; the empty
        // standard output below then shows that it did not ask.
        RunResult result = dir.run("a.dat\n");
        EXPECT_EQ(result.exit_status, 8);
        EXPECT_EQ(dir.read("korvalen.lst"), echoed_list(inputs, "out.dat"));
        EXPECT_EQ(result.standard_output, "");
        EXPECT_TRUE(mentions(result.standard_error, "missing.dat")) << result.standard_error;
        if (output_existed) {
            EXPECT_EQ(dir.read("out.dat"), "earlier output\r\n");
        } else {
            EXPECT_FALSE(dir.exists("out.dat"));
        }
    }
}

TEST(DriverEndings, SuccessfulRunReplacesLongerEarlierFiles) {
    ScratchDir dir;
    const std::string earlier = crlf_text(Records(200, std::string(150, 'E')));
    dir.write("korvalen.inp", control_text({"merge run", "1", "a.dat", "out.dat"}));
    dir.write("a.dat", kTinyInput);
    dir.write("korvalen.lst", earlier);
    dir.write("out.dat", earlier);
    expect_quiet_tiny_merge(dir, dir.run());
}

TEST(DriverEndings, RejectionByTheFirstHeaderCheckLeavesTheOutputAsItWas) {
    for (bool output_existed : {false, true}) {
        SCOPED_TRACE(output_existed ? "output existed" : "no output before");
        ScratchDir dir;
        dir.write("korvalen.inp", control_text({"merge run", "1", "bad.dat", "out.dat"}));
        dir.write("bad.dat", crlf_text({"NOT SURF        2.1             other data", "0"}));
        if (output_existed) dir.write("out.dat", "earlier output\r\n");
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(dir.read("korvalen.lst"),
                  echoed_list({"bad.dat"}, "out.dat") +
                      crlf_text({"", "", " Error - Input file is not a SURF.DAT file",
                                  " Input file #  1   filename: " + padded("bad.dat", 132),
                                  " File type: NOT SURF         (read from record #1 of file)"}));
        EXPECT_EQ(dir.read("out.dat"), output_existed ? "earlier output\r\n" : "");
        EXPECT_EQ(result.standard_output, "");
        EXPECT_EQ(result.standard_error, "");
    }
}

TEST(DriverEndings, InputEndingInsideItsHeaderKeepsTheRecordsWrittenBefore) {
    ScratchDir dir;
    dir.write("korvalen.inp", control_text({"merge run", "1", "short.dat", "out.dat"}));
    dir.write("short.dat", crlf_text({"SURF.DAT        2.1             tiny test input", "0",
                                       "NONE", "UTC+0000"}));
    RunResult result = dir.run();
    EXPECT_EQ(result.exit_status, 12);
    // Everything up to the time zone; the period record was never there.
    Records header = tiny_header();
    header.pop_back();
    EXPECT_EQ(dir.read("out.dat"), crlf_text(header));
    EXPECT_EQ(dir.read("korvalen.lst"),
              echoed_list({"short.dat"}, "out.dat") +
                  crlf_text({" ", " Header records of output SURF.DAT file"}) + crlf_text(header));
    EXPECT_TRUE(mentions(result.standard_error, "short.dat")) << result.standard_error;
}

// Comparing spellings would catch only the first and the last case: "./a.dat" and the hard link
// differ from "a.dat" as text and yet lead to the same file.
TEST(DriverEndings, OutputNamingAFileTheRunReadsIsRefusedBeforeAnyWrite) {
    const struct {
        const char* reason;
        const char* output_field;
    } cases[] = {{"the input's own name", "a.dat"},
                 {"another spelling of it", "./a.dat"},
                 {"a hard link to it", "link.dat"},
                 {"the control file", "korvalen.inp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        const std::string control = control_text({"merge run", "1", "a.dat", c.output_field});
        dir.write("korvalen.inp", control);
        dir.write("a.dat", kTinyInput);
        std::filesystem::create_hard_link(dir.path() / "a.dat", dir.path() / "link.dat");
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, 8);
        EXPECT_EQ(dir.read("korvalen.lst"), echoed_list({"a.dat"}, c.output_field));
        EXPECT_EQ(dir.read("a.dat"), kTinyInput);
        EXPECT_EQ(dir.read("korvalen.inp"), control);
        EXPECT_TRUE(mentions(result.standard_error, c.output_field)) << result.standard_error;
    }
}

// korvalen.lst as a file the run reads: a link to the control file or to an input, or an
// input named like it. The run ends with an unusable name before the list file is written.
struct ListAliasCase {
    const char* reason;
    Records inputs;
    const char* link_target;  // what korvalen.lst is a link to, or nullptr for no link
    bool symbolic;
    std::optional<std::string> earlier_list;  // korvalen.lst before the run, when no link
    std::vector<std::string> diagnostic;      // parts the diagnostic must show
};

// In the case with the missing input 2 the run cannot open input 3, yet the diagnostic must report
// both: the file that is missing and the input that is the list file. So the inputs are checked
// against the list beyond the first one that fails.
TEST(DriverEndings, ListFileThatIsAFileTheRunReadsIsLeftAsItWas) {
    const ListAliasCase cases[] = {
        {"a hard link to the control file", {"a.dat"}, "korvalen.inp", false, {},
         {"list file korvalen.lst", "control file korvalen.inp"}},
        {"a symbolic link to the control file", {"a.dat"}, "korvalen.inp", true, {},
         {"list file korvalen.lst", "control file korvalen.inp"}},
        {"a hard link to input 2", {"a.dat", "b.dat"}, "b.dat", false, {},
         {"input file 2 \"b.dat\"", "list file korvalen.lst"}},
        {"a symbolic link to input 1", {"a.dat", "b.dat"}, "a.dat", true, {},
         {"input file 1 \"a.dat\"", "list file korvalen.lst"}},
        {"a hard link to input 3, which a missing input 2 keeps the run from opening",
         {"a.dat", "gone.dat", "b.dat"}, "b.dat", false, {},
         {"input file 2 \"gone.dat\" does not exist", "input file 3 \"b.dat\"", "list file korvalen.lst"}},
        {"input 1 named korvalen.lst, which the run creates", {"korvalen.lst"}, nullptr, false, {},
         {"input file 1 \"korvalen.lst\"", "list file korvalen.lst"}},
        {"input 2 named korvalen.lst, an earlier list", {"a.dat", "korvalen.lst"}, nullptr, false,
         "earlier run\r\n", {"input file 2 \"korvalen.lst\"", "list file korvalen.lst"}},
    };
    for (const ListAliasCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        Records control{"merge run", std::to_string(c.inputs.size())};
        control.insert(control.end(), c.inputs.begin(), c.inputs.end());
        control.push_back("out.dat");
        dir.write("korvalen.inp", control_text(control));
        dir.write("a.dat", kTinyInput);
        dir.write("b.dat", kTinyInput);
        const std::filesystem::path list = dir.path() / "korvalen.lst";
        // A relative target of a symbolic link is resolved from the directory of the link, so the
        // bare name is enough. A hard link is made from a path as this process sees it, so it
        // needs the full one.
        if (c.link_target != nullptr && c.symbolic) {
            std::filesystem::create_symlink(c.link_target, list);
        } else if (c.link_target != nullptr) {
            std::filesystem::create_hard_link(dir.path() / c.link_target, list);
        }
        // No case sets this together with a link: writing through a link would change the control
        // file or the input behind it.
        if (c.earlier_list) dir.write("korvalen.lst", *c.earlier_list);
        // For a link these are the bytes of the file it leads to. When no list exists yet this is
        // "", and the comparison after the run then asks for a list file that exists and is empty.
        const std::string list_before = dir.read("korvalen.lst").value_or("");

        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, 8);
        for (const std::string& part : c.diagnostic) {
            EXPECT_TRUE(mentions(result.standard_error, part)) << result.standard_error;
        }
        EXPECT_EQ(dir.read("korvalen.lst"), list_before);
        EXPECT_EQ(dir.read("korvalen.inp"), control_text(control));
        EXPECT_EQ(dir.read("a.dat"), kTinyInput);
        EXPECT_EQ(dir.read("b.dat"), kTinyInput);
        EXPECT_FALSE(dir.exists("out.dat"));
        EXPECT_EQ(result.standard_output, "");
    }
}

TEST(DriverEndings, NameRequestWithoutAnAnswerEndsTheRun) {
    // Both inputs end the same way: the first has no answer at all, the second has two blank ones,
    // each followed by a new request until the input runs out.
    for (const char* standard_input : {"", "\n   \n"}) {
        SCOPED_TRACE(::testing::PrintToString(standard_input));
        ScratchDir dir;
        dir.write("korvalen.inp", control_text({"merge run", "1", "", "out.dat"}));
        RunResult result = dir.run(standard_input);
        EXPECT_EQ(result.exit_status, 12);
        EXPECT_NE(result.standard_output, "");
        EXPECT_TRUE(mentions(result.standard_error, "standard input")) << result.standard_error;
        EXPECT_EQ(dir.read("korvalen.lst"), echoed_list({""}, "out.dat"));
        EXPECT_FALSE(dir.exists("out.dat"));
    }
}

struct MalformedCase {
    const char* reason;
    std::string input_field;
    std::string output_field;
    std::string refused;  // the name the diagnostic must show
    std::string why;      // and the reason it gives
};

TEST(DriverEndings, MalformedNameIsRefusedAtItsOpening) {
    // Every refused input name would open a valid input if it were taken as it stands, or
    // as a system call takes it: up to a NUL.
    const std::string last_backslash = std::string(131, 'd') + "\\";
    const std::string last_slash = std::string(131, 'o') + "/";
    const std::string last_separator = "its last character is a path separator";
    const std::string before_slash = "a path separator stands directly before a \"/\"";
    const std::string after_blank = "a path separator stands directly after a blank";
    // 131 letters and a separator put the separator in column 132, the last of the field. The name
    // with a NUL needs its length, 5 + 1 + 4 = 10, because a string made from the literal alone
    // would stop at the NUL.
    const MalformedCase cases[] = {
        {"backslash in column 132", last_backslash, "out.dat", last_backslash, last_separator},
        {"slash in column 132 of the output", "a.dat", last_slash, last_slash, last_separator},
        {"slash before a slash", "sub//a.dat", "out.dat", "sub//a.dat", before_slash},
        {"backslash before a slash", "sub\\/a.dat", "out.dat", "sub\\/a.dat", before_slash},
        {"slash after a blank", "my /a.dat", "out.dat", "my /a.dat", after_blank},
        {"backslash after a blank", "my \\a.dat", "out.dat", "my \\a.dat", after_blank},
        {"a NUL in the name", std::string("a.dat\0junk", 10), "out.dat", "a.dat\\x00junk", "it holds a NUL byte"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        dir.write("korvalen.inp", control_text({"merge run", "1", c.input_field, c.output_field}));
        // Without a NUL, `find` gives npos and the whole field is taken; with one, "a.dat" is
        // left, the name a system call would see.
        const std::string input_file = c.input_field.substr(0, c.input_field.find('\0'));
        // The directory has to exist before the file: "sub" for "sub//a.dat", and "my " with its
        // blank for "my /a.dat". A name without a directory gives the scratch directory itself,
        // which is there already.
        std::filesystem::create_directories((dir.path() / input_file).parent_path());
        dir.write(input_file, kTinyInput);
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, 8);
        EXPECT_EQ(dir.read("korvalen.lst"), echoed_list({c.input_field}, c.output_field));
        EXPECT_FALSE(dir.exists("out.dat"));
        EXPECT_TRUE(mentions(result.standard_error, "\"" + c.refused + "\"")) << result.standard_error;
        EXPECT_TRUE(mentions(result.standard_error, "is not a usable file name: " + c.why)) << result.standard_error;
    }
}

// Whether the diagnostic holds a byte below a blank other than its line ends (a line feed,
// after a carriage return on Windows).
bool has_control_bytes(std::string_view diagnostic) {
    for (std::size_t i = 0; i < diagnostic.size(); ++i) {
        const char c = diagnostic[i];
        // A carriage return is let through only directly before a line feed. At the last byte `i +
        // 1` equals the size, which `substr` allows and answers with an empty view, so a carriage
        // return there counts as a control byte.
        const bool line_end = c == '\n' || (c == '\r' && diagnostic.substr(i + 1, 1) == "\n");
        // Where char is signed, a UTF-8 byte such as 0xc3 is -61 and would count as below 0x20
        // without the cast. A delete, 0x7f, is not below it, so that case rests on the text shown.
        if (static_cast<unsigned char>(c) < 0x20 && !line_end) return true;
    }
    return false;
}

// None of these files is created, so each name comes back in the diagnostic for a missing input.
// The case with the typed name leaves the field blank to bring up the request; its carriage return
// stands inside the line and not before the line feed, so it belongs to the name.
TEST(DriverEndings, DiagnosticShowsANameWithItsControlBytesEscaped) {
    const struct {
        const char* reason;
        std::string input_field;
        std::string standard_input;  // the answer to a name request
        std::string shown;
    } cases[] = {
        {"a tab", "a\tb.dat", "", "\"a\\x09b.dat\""},
        {"an escape sequence that would clear a terminal", "\x1b[2J.dat", "", "\"\\x1b[2J.dat\""},
        {"a delete", "a\x7f.dat", "", "\"a\\x7f.dat\""},
        {"a carriage return in a typed name", "", "x\ry.dat\n", "\"x\\x0dy.dat\""},
        {"UTF-8 bytes are shown as they are", "d\xc3\xa9j\xc3\xa0.dat", "", "\"d\xc3\xa9j\xc3\xa0.dat\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        dir.write("korvalen.inp", control_text({"merge run", "1", c.input_field, "out.dat"}));
        RunResult result = dir.run(c.standard_input);
        EXPECT_EQ(result.exit_status, 8);
        EXPECT_TRUE(mentions(result.standard_error, "input file 1 " + c.shown + " does not exist"))
            << result.standard_error;
        EXPECT_FALSE(has_control_bytes(result.standard_error)) << result.standard_error;
    }
}

}  // namespace
}  // namespace korvalen::testing
