#include "driver/name_request.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <tuple>

#include "driver/file_names.h"
#include "driver/limits.h"
#include "driver/run_failure.h"
#include "textio/shown_text.h"

namespace korvalen {

namespace {

constexpr std::size_t kNameLength = std::tuple_size_v<FileName>;

// The next line of standard input held to a name field: at most its first kNameLength
// characters, without the line end. The rest of a longer line is read and dropped, so a
// line of any length takes no more room than the field. Nothing when standard input has
// no further line.
std::optional<std::string> read_name_line() {
    std::string line;
    std::size_t length = 0;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
        if (length++ < kNameLength) line += static_cast<char>(c);
    }
    if (c == EOF && length == 0) return std::nullopt;
    // The carriage return of a CR LF line end.
    if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::string request_file_name(const std::string& stream_description) {
    for (;;) {
        std::cout << "The control file gives no name for the " << stream_description
                  << ". Enter its file name: " << std::flush;
        if (!std::cout) {
            throw RunFailure(FailureKind::file_system_error,
                             "cannot write the request for the file name of the " + stream_description +
                                 " to standard output");
        }
        std::optional<std::string> line = read_name_line();
        if (!line) {
            throw RunFailure(FailureKind::early_end_of_file,
                             "standard input ended while the file name of the " +
                                 stream_description + " was requested");
        }
        std::string_view name = without_trailing_blanks(*line);
        if (is_blank_throughout(name)) continue;
        const char* refusal = name_refusal(name);
        if (refusal == nullptr) return std::string(name);
        std::cout << "The name " << shown_name(name) << " is not a usable file name: " << refusal << ".\n";
    }
}

}  // namespace korvalen
