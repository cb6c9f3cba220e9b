#pragma once
// The console request for a file name that the control file left blank.

#include <string>

namespace korvalen {

// Asks on standard output for the name of the described stream and reads one line from
// standard input, until the line holds a usable name: its first 132 characters without
// trailing blanks. A refused name is answered with the reason before the request is made
// again. Raises a RunFailure when standard input ends first.
std::string request_file_name(const std::string& stream_description);

}  // namespace korvalen
