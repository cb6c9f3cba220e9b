#include "textio/shown_text.h"

namespace korvalen {

std::string shown_text(std::string_view text) { return shown_text(text, text.size()); }

std::string shown_text(std::string_view head, std::uint64_t length) {
    constexpr std::size_t kShownLength = 40;
    constexpr char kHexDigits[] = "0123456789abcdef";
    std::string shown(1, '\'');
    for (char c : head.substr(0, kShownLength)) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHexDigits[byte >> 4];
            shown += kHexDigits[byte & 0xf];
        }
    }
    if (length <= kShownLength) return shown += '\'';
    return shown.append("...' (").append(std::to_string(length)).append(" characters)");
}

}  // namespace korvalen
