#pragma once
// The read of station groups' eight values in other writers' spellings, all eight at once and
// a run of groups in one call, where the machine runs it.

#include <cstddef>
#include <span>
#include <string_view>

#include "textio/free_format.h"

namespace korvalen {

// The values of a station group, one for each field of the station record.
inline constexpr std::size_t kStationGroupValues = 8;

// What a run of station groups took: `targets` filled, whole groups from the first; `after`,
// the column after the last value taken in the record; and `lines` whole lines of the text
// held after the record, `bytes` long with their line ends, taken too.
struct StationGroupRun {
    std::size_t targets = 0;
    const char* after = nullptr;
    std::size_t lines = 0;
    std::size_t bytes = 0;
};

// Takes station groups from `text` on, the first value's first column, in the record that
// ends at `end` and is held whole, for the targets from the first of `targets` on, each group
// eight short values parted by blanks alone that fill `I4` and `F8.3` fields from their
// digits, one group after another for as long as they are so. Where the groups fill the record
// to its end, it goes on over the lines of `ahead`, the bytes held from the next record on,
// each line taken only whole: groups up to its end, which is a line feed or a carriage return
// and a line feed. Targets of a group not taken, or of a line not taken whole, are left to the
// value-by-value read, which fills them alike. Sixty-four columns past `end`, and past
// `ahead`, must be readable.
using StationGroupTake = StationGroupRun (*)(const char* text, const char* end, std::string_view ahead,
                                             std::span<const FreeTarget> targets);

// In 16-column lanes of 64-column vectors, on machines that have them; nullptr elsewhere,
// where the values are read one after another: made each from its own text a word at a
// time, all eight together cost more than the run of short values they would replace.
StationGroupTake fastest_station_group_take();

}  // namespace korvalen
