#pragma once
// The run: opens the files in order, runs the phases, and ends with the exit status.

namespace korvalen {

// Runs the whole job in the current directory; returns the process exit status.
int run_program();

}  // namespace korvalen
