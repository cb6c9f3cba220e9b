#pragma once
// The read of a station group's eight values in other writers' spellings, all eight at once,
// where the machine runs it.

#include <cstddef>

#include "textio/free_format.h"

namespace korvalen {

// The values of a station group, one for each field of the station record.
inline constexpr std::size_t kStationGroupValues = 8;

// Takes the eight values of a group from `text` on, the first value's first column, up to
// `end`, the end of a whole record held, for the eight targets from `targets` on: true, with
// `length` the columns from `text` to the end of the last value, where all eight are short
// values parted by blanks alone that fill `I4` and `F8.3` fields from their digits; false,
// and no target changed, otherwise.
using StationGroupTake = bool (*)(const char* text, const char* end, const FreeTarget* targets, unsigned& length);

// In 16-column lanes of 64-column vectors, on machines that have them; nullptr elsewhere,
// where the values are read one after another: made each from its own text a word at a
// time, all eight together cost more than the run of short values they would replace.
StationGroupTake fastest_station_group_take();

}  // namespace korvalen
