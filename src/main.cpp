// korvalen: merges surface-station data files of the SURF.DAT 2.1 format into one. It takes
// no arguments; the control file "korvalen.inp" in the current directory names the files.

#include "driver/run.h"

int main() { return korvalen::run_program(); }
