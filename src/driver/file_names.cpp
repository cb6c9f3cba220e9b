/*
 * Handles names as blank-padded fields. The checks look at the bytes alone and never touch the
 * file system. A caller cuts trailing blanks before asking for a refusal, since a separator
 * followed by padding would not count as the last character.
 */
#include "driver/file_names.h"

#include <algorithm>

namespace korvalen {

namespace {
bool is_separator(char c) { return c == '/' || c == '\\'; }
}

void trimname(FileName& name) {
    std::string_view text = view(name);
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || first == 0) return;
    // With two leading blanks, characters 2 to 131 move to 0 to 129, and the last two become
    // blank.
    std::copy(name.begin() + static_cast<std::ptrdiff_t>(first), name.end(), name.begin());
    std::fill(name.end() - static_cast<std::ptrdiff_t>(first), name.end(), ' ');
}

bool is_blank_throughout(std::string_view name) {
    return name.find_first_not_of(' ') == std::string_view::npos;
}

const char* name_refusal(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\0') return "it holds a NUL byte";
        if (!is_separator(name[i])) continue;
        // Tested first, so that name[i + 1] below stays in range.
        if (i + 1 == name.size()) return "its last character is a path separator";
        if (name[i + 1] == '/') return "a path separator stands directly before a \"/\"";
        if (i > 0 && name[i - 1] == ' ') return "a path separator stands directly after a blank";
    }
    return nullptr;
}

std::string_view without_trailing_blanks(std::string_view name) {
    std::size_t last = name.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
}

}  // namespace korvalen
