#pragma once
// The eight values of a station group taken together on every machine: their spans found
// from the blanks of 128 columns at once, then each value's `I4` or `F8.3` field made from
// its own text, a word at a time, as the value-by-value read makes it (field_from_text.h).
// A group any value of which that does not decide is left whole to the value-by-value read.

#include <cstdint>

#include "textio/field_from_text.h"
#include "textio/free_format.h"
#include "textio/short_value_scan.h"
#include "textio/station_group_spans.h"

namespace korvalen::station_group {

// take_lane_group with each value's field made on its own.
inline bool take_word_group(const char* text, const char* end, const FreeTarget* targets, unsigned& length) {
    unsigned reals = 0;
    GroupSpans spans;
    if (!station_fields(targets, reals) || !find_group_spans(text, end, spans)) return false;
    std::uint64_t fields[kValues];
    for (unsigned v = 0; v < kValues; ++v) {
        const char* const value = text + spans.start[v];
        const std::uint32_t not_digits = short_value::not_digit_columns(value);
        const unsigned taken = (reals >> v & 1) != 0 ? field_from_text::f8_3_columns(value, not_digits, fields[v])
                                                     : field_from_text::i4_columns(value, not_digits, fields[v]);
        if (taken != spans.length[v]) return false;
    }
    for (unsigned v = 0; v < kValues; ++v) {
        field_from_text::store_columns(static_cast<char*>(targets[v].place), fields[v], targets[v].columns);
    }
    length = spans.end;
    return true;
}

}  // namespace korvalen::station_group
