#pragma once
// Placing one value in its field, for the general walk of a layout and for a layout walked
// at compile time alike.

#include <cstring>

#include "textio/record_layout.h"
#include "textio/field_values.h"
#include "textio/number_format.h"

namespace korvalen {

// Places the value's field at `place`, whose `step.width` columns already hold blanks.
inline void place_value(char* place, const LayoutStep& step, const FieldValue& value) {
    switch (step.op) {
        case LayoutOp::integer: fill_integer_field(value.integer, step.width, place); break;
        case LayoutOp::real: fill_real_field(value.real, step.width, step.decimals, place); break;
        default: {
            // A shorter value is right-justified; a longer one gives its first characters.
            std::size_t length = value.text.size() < step.width ? value.text.size() : step.width;
            std::memcpy(place + (step.width - length), value.text.data(), length);
        }
    }
}

}  // namespace korvalen
