/*
 * Builds quoted copies of texts byte by byte through one shared hex escaper; texts and names
 * differ in which bytes are escaped and whether the result is cut.
 */
#include "textio/shown_text.h"

namespace korvalen {

namespace {

// Appends the byte as \xNN.
void append_escaped(std::string& shown, unsigned char byte) {
    constexpr char kHexDigits[] = "0123456789abcdef";
    shown += "\\x";
    // High half first: 0x1b takes digits 1 and 11, giving \x1b.
    shown += kHexDigits[byte >> 4];
    shown += kHexDigits[byte & 0xf];
}

bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

}  // namespace

std::string shown_text(std::string_view text) { return shown_text(text, text.size()); }

std::string shown_text(std::string_view head, std::uint64_t length) {
    constexpr std::size_t kShownLength = 40;
    std::string shown(1, '\'');
    for (char c : head.substr(0, kShownLength)) {
        // Where char is signed, 0xe9 would be negative and fail the byte >= 0x80 test.
        auto byte = static_cast<unsigned char>(c);
        if (is_control_byte(byte) || byte >= 0x80) {
            append_escaped(shown, byte);
        } else {
            shown += c;
        }
    }
    // The full length decides, not head's size: 40 closes plainly, 41 adds the count.
    if (length <= kShownLength) return shown += '\'';
    return shown.append("...' (").append(std::to_string(length)).append(" characters)");
}

std::string shown_name(std::string_view name) {
    std::string shown(1, '"');
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (is_control_byte(byte)) {
            append_escaped(shown, byte);
        } else {
            shown += c;
        }
    }
    return shown += '"';
}

}  // namespace korvalen
