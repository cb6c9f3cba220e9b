#pragma once
// Where the steps of a one-record layout fall in its record, worked out when compiling: for
// code that reads or fills a record's columns directly, such as the station record's.

#include <cstddef>

#include "textio/record_layout.h"

namespace korvalen {

// The column before the first one of step `index`.
constexpr std::size_t offset_of(const RecordLayout& layout, std::size_t index) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const LayoutStep& step = layout.steps[i];
        offset += step.skip_before + (step.op == LayoutOp::text ? step.text.size() : step.width);
    }
    return offset + layout.steps[index].skip_before;
}

// The columns of a record written with a one-record layout: up to the end of its last step.
constexpr std::size_t record_length(const RecordLayout& layout) {
    const LayoutStep& last = layout.steps[layout.size - 1];
    return offset_of(layout, layout.size - 1) + (last.op == LayoutOp::text ? last.text.size() : last.width);
}

}  // namespace korvalen
