// korvalen: merges surface-station data files of the SURF.DAT 2.1 format into one. It takes
// no arguments; the control file "korvalen.inp" in the current directory names the files.

#include <csignal>

#include "driver/platform_file.h"
#include "driver/run.h"

int main() {
    korvalen::platform::occupy_absent_standard_streams();
#ifdef SIGPIPE
    // A write to a pipe whose reader has gone is then a failed write like any other, with
    // its diagnostic and exit status, instead of the end of the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return korvalen::run_program();
}
