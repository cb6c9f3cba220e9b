#pragma once
// Texts as a diagnostic shows them, so that a terminal shows what they hold and no byte of
// theirs acts on it: a text from an input file quoted with apostrophes, every byte that is
// not a printable character spelled as \xNN, and a long text cut with its length given; a
// file name quoted with double quotes, its control bytes spelled as \xNN and every other
// byte as it is, so that a UTF-8 name reads as written.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalen {

std::string shown_text(std::string_view text);
// A text of `length` characters, of which `head` holds the first (as many as are shown).
std::string shown_text(std::string_view head, std::uint64_t length);

std::string shown_name(std::string_view name);

}  // namespace korvalen
