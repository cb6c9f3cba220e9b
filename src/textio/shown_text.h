#pragma once
// A text from an input file as a diagnostic shows it: quoted, every byte that is not a
// printable character spelled as \xNN, and a long text cut with its length given.

#include <string>
#include <string_view>

namespace korvalen {

std::string shown_text(std::string_view text);

}  // namespace korvalen
