#pragma once
// File names as the control file gives them: 132-character fields, made left-justified for
// opening, and refused when plainly malformed.

#include <string>
#include <string_view>

#include "driver/limits.h"

namespace korvalen {

// Makes the name left-justified in place: leading blanks removed, inner blanks kept, blank
// padded on the right. A name blank throughout is left unchanged.
void trimname(FileName& name);

bool is_blank_throughout(std::string_view name);

// Why the name cannot be opened, or nullptr when it can: a name is refused when a path
// separator ("/" or "\") is its last character, stands before a "/" or stands after a
// blank, or when it holds a NUL byte, which no file name can hold.
const char* name_refusal(std::string_view name);

// The name as the file is opened: without its trailing blanks.
std::string_view without_trailing_blanks(std::string_view name);

}  // namespace korvalen
