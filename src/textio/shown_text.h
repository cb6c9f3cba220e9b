#pragma once
// A text from an input file as a diagnostic shows it: quoted, every byte that is not a
// printable character spelled as \xNN, and a long text cut with its length given.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalen {

std::string shown_text(std::string_view text);
// A text of `length` characters, of which `head` holds the first (as many as are shown).
std::string shown_text(std::string_view head, std::uint64_t length);

}  // namespace korvalen
