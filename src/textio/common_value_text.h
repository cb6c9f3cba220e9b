#pragma once
// The characters that part free-format value texts and make up their numbers, for the scan
// of a record and the general rules alike.

namespace korvalen {

// A blank, a tab, a comma or a slash ends a value text.
inline bool is_value_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

inline bool is_decimal_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// E, D or Q, in either case, begins a real's exponent.
inline bool is_exponent_letter(char c) {
    const char lower = static_cast<char>(c | 0x20);
    return lower == 'e' || lower == 'd' || lower == 'q';
}

}  // namespace korvalen
