#pragma once
// The values that a fixed-column read or write transfers: integers (32-bit), reals (32-bit)
// and fixed-length character fields held blank-padded on the right.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvalen {

// A character value of the fixed length N, blank-padded on the right.
template <std::size_t N>
using FixedText = std::array<char, N>;

template <std::size_t N>
std::string_view view(const FixedText<N>& text) {
    return std::string_view(text.data(), N);
}

// A fixed text holding `value`, cut or blank-padded to N characters.
template <std::size_t N>
FixedText<N> fixed_text(std::string_view value) {
    FixedText<N> text;
    text.fill(' ');
    value.copy(text.data(), value.size() < N ? value.size() : N);
    return text;
}

// One value of a write. The layout step it meets decides which member is written.
struct FieldValue {
    std::int32_t integer = 0;
    float real = 0.0F;
    std::string_view text;

    FieldValue(std::int32_t value) : integer(value) {}
    FieldValue(float value) : real(value) {}
    FieldValue(std::string_view value) : text(value) {}
    template <std::size_t N>
    FieldValue(const FixedText<N>& value) : text(view(value)) {}
};

// One destination of a fixed-column read: an integer or a character field, as the layout
// step it meets says.
struct FieldTarget {
    std::int32_t* integer = nullptr;
    char* text = nullptr;
    std::size_t length = 0;

    FieldTarget(std::int32_t& value) : integer(&value) {}
    template <std::size_t N>
    FieldTarget(FixedText<N>& value) : text(value.data()), length(N) {}
};

}  // namespace korvalen
