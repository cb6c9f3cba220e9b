#pragma once
// Finding a station ID used twice among all the stations of all inputs.

#include <optional>
#include <span>

#include "header/surf_types.h"

namespace korvalen {

// A station by its input and its position among that input's stations, both from 0.
struct StationPlace {
    int input = 0;
    int position = 0;
    bool operator==(const StationPlace&) const = default;
};

struct DuplicatePair {
    StationPlace first;   // the earliest station whose ID occurs again
    StationPlace second;  // the next station after it with the same ID
};

// Stations are taken in order, by input and within an input by position. Sorting the IDs
// finds the pair in n log n steps where comparing all pairs would take n squared.
std::optional<DuplicatePair> find_duplicate_station(const StationIdTable& ids,
                                                    std::span<const InputHeader> headers);

}  // namespace korvalen
