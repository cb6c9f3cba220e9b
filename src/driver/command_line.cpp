/*
 * Answers a command line that holds arguments, with a text or a refusal, and returns the exit
 * status instead of merging. The argument count and the first argument decide the answer: a lone
 * option has its text sent to standard output by print, and anything else gets one diagnostic line
 * on standard error. No RunFailure is thrown here, but the statuses come from exit_status_of, so
 * they agree with those of a failed run.
 */
#include "driver/command_line.h"

#include <iostream>
#include <string>
#include <string_view>

#include "base/platform_file.h"
#include "base/run_failure.h"
#include "textio/shown_text.h"

namespace korvalen {

namespace {

#ifdef _WIN32
constexpr const char* kManualPlace =
    "The manual page, as plain text: share\\doc\\korvalen\\korvalen.txt in the folder\n"
    "that holds the bin folder of korvalen.exe.\n";
#else
constexpr const char* kManualPlace = "The manual page: man korvalen\n";
#endif

// KORVALEN_VERSION and KORVALEN_LEVEL come from cmake/version.cmake, which holds them once.
constexpr const char* kVersionLine = "korvalen " KORVALEN_VERSION " (level " KORVALEN_LEVEL ")\n";

// The exit statuses and the limit of 20 inputs are written out by hand, not taken from
// exit_status_of or kMaxFiles, so a change there must be repeated here. The blank line at the end
// sets off kManualPlace, which is appended when the text is printed.
constexpr const char* kUsage =
    "Usage: korvalen              merge the files that korvalen.inp names\n"
    "       korvalen --help       print this text (also -h; /? on Windows)\n"
    "       korvalen --version    print the version\n"
    "\n"
    "korvalen merges 1 to 20 surface-station data files of the SURF.DAT 2.1 format\n"
    "into one file of the same format. A run takes no arguments: it reads the\n"
    "control file korvalen.inp in the current directory and the input files it\n"
    "names, writes the output file it names, and writes its run log to the list\n"
    "file korvalen.lst in the current directory.\n"
    "\n"
    "The control file holds one value per record, from column 36 on; columns 1-35\n"
    "hold any note. A tab is one column and not a blank: line values up with spaces.\n"
    "  record 1            any text, not used\n"
    "  record 2            the number of input files n, 1 to 20, in columns 36-45\n"
    "  records 3 to n + 2  the names of the n input files, one per record\n"
    "  record n + 3        the name of the output file; later records are never read\n"
    "\n"
    "Exit status:\n"
    "  0   the inputs were merged, or a check stopped the run and wrote its message\n"
    "      to korvalen.lst; only after a merge does the last line of korvalen.lst\n"
    "      begin with blanks and \"Ending YY, JJJ, HH, SSSS =\"\n"
    "  4   a number could not be read\n"
    "  8   a file does not exist or cannot be used, a name is refused, or the\n"
    "      command line holds an argument other than --help or --version alone\n"
    "  12  a file could not be created, read, written or closed, the control file\n"
    "      or the header of an input ended early, or standard input ended while\n"
    "      a file name was asked for\n"
    "With status 4, 8 or 12 a diagnostic on standard error says what failed.\n"
    "\n";

bool asks_for_help(std::string_view argument) {
#ifdef _WIN32
    // Elsewhere "/?" is refused like any unknown argument.
    if (argument == "/?") return true;
#endif
    return argument == "--help" || argument == "-h";
}

bool is_option(std::string_view argument) { return asks_for_help(argument) || argument == "--version"; }

// Writes the text to standard output; a text that cannot be written there is a failure.
int print(const std::string& text, const char* what) {
    // The flush comes before the test because a buffered text may fail only when it is really
    // written, for example to a full disk; without it the status could be 0 for a lost text.
    std::cout << text << std::flush;
    if (std::cout) return 0;
    platform::write_diagnostic(std::string("korvalen: cannot write the ") + what + " to standard output");
    return exit_status_of(FailureKind::file_system_error);
}

}  // namespace

int answer_command_line(std::span<char* const> arguments) {
    const std::string_view first = arguments.front();
    if (arguments.size() == 1 && asks_for_help(first)) {
        return print(std::string(kUsage) + kManualPlace, "usage text");
    }
    if (arguments.size() == 1 && first == "--version") return print(kVersionLine, "version");

    // A lone option has already returned, so an option here has more arguments after it:
    // "--version x" is refused for what follows "--version", while "x --version" is refused for
    // "x". Only the first argument is ever looked at or named.
    const std::string refused = is_option(first)
                                    ? "unexpected arguments after " + shown_name(first) + ", which is taken alone"
                                    : "unexpected argument " + shown_name(first);
    platform::write_diagnostic("korvalen: " + refused +
                               ": korvalen takes no arguments for a run, which the control file korvalen.inp "
                               "in the current directory describes; \"korvalen --help\" tells more");
    // An argument is refused as a name that cannot be used is.
    return exit_status_of(FailureKind::unusable_name);
}

}  // namespace korvalen
