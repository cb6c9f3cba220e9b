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
    std::copy(name.begin() + static_cast<std::ptrdiff_t>(first), name.end(), name.begin());
    std::fill(name.end() - static_cast<std::ptrdiff_t>(first), name.end(), ' ');
}

bool is_blank_throughout(std::string_view name) {
    return name.find_first_not_of(' ') == std::string_view::npos;
}

bool is_malformed_name(std::string_view name) {
    if (!name.empty() && is_separator(name.back())) return true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!is_separator(name[i])) continue;
        if (i + 1 < name.size() && name[i + 1] == '/') return true;
        if (i > 0 && name[i - 1] == ' ') return true;
    }
    return false;
}

std::string_view without_trailing_blanks(std::string_view name) {
    std::size_t last = name.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
}

}  // namespace korvalen
