#include "driver/name_request.h"

#include <iostream>

#include "driver/file_names.h"
#include "driver/run_failure.h"

namespace korvalen {

std::string request_file_name(const std::string& stream_description) {
    std::string line;
    for (;;) {
        std::cout << "The control file gives no name for the " << stream_description
                  << ". Enter its file name: " << std::flush;
        if (!std::cout) {
            throw RunFailure(FailureKind::file_system_error,
                             "cannot write the request for the file name of the " + stream_description +
                                 " to standard output");
        }
        if (!std::getline(std::cin, line)) {
            throw RunFailure(FailureKind::early_end_of_file,
                             "standard input ended while the file name of the " +
                                 stream_description + " was requested");
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view name = without_trailing_blanks(line);
        if (!is_blank_throughout(name) && !is_malformed_name(name)) return std::string(name);
    }
}

}  // namespace korvalen
