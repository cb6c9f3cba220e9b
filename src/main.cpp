// korvalen: merges surface-station data files of the SURF.DAT 2.1 format into one. A run
// takes no arguments; the control file "korvalen.inp" in the current directory names the
// files. --help and --version answer without a run.

#include <csignal>
#include <span>

#include "base/platform_file.h"
#include "driver/command_line.h"
#include "driver/run.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A write to a pipe whose reader has gone is then a failed write like any other, with
    // its diagnostic and exit status, instead of the end of the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // The command line is answered before anything is opened, so that no file is touched.
    if (argc > 1) {
        return korvalen::answer_command_line(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    }
    korvalen::platform::occupy_absent_standard_streams();
    return korvalen::run_program();
}
