#pragma once
// The command line. A run takes no arguments; --help and --version, each given alone,
// print the usage text or the version line instead of running, and any other argument is
// refused. Neither opens, creates or changes a file.

#include <span>

namespace korvalen {

// Answers a command line that holds at least one argument (`arguments` leaves out the
// program's own name); returns the process exit status.
int answer_command_line(std::span<char* const> arguments);

}  // namespace korvalen
