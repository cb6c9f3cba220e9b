#include "header/duplicate_ids.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvalen {

std::optional<DuplicatePair> find_duplicate_station(const StationIdTable& ids,
                                                    std::span<const InputHeader> headers) {
    // Each station as one number, sorted as plain integers: its ID (its sign bit flipped, so
    // that the IDs sort in their order) above its slot in the table, which grows with the
    // stations' order, by input and within an input by position.
    std::vector<std::uint64_t> keys;
    keys.reserve(static_cast<std::size_t>(kMaxFiles * kMaxStations));
    for (std::size_t input = 0; input < headers.size(); ++input) {
        for (int position = 0; position < headers[input].station_count; ++position) {
            const int slot = static_cast<int>(input) * kMaxStations + position;
            const auto id = static_cast<std::uint32_t>(ids.at(static_cast<int>(input), position)) ^ 0x80000000U;
            keys.push_back(std::uint64_t{id} << 32 | static_cast<std::uint32_t>(slot));
        }
    }
    std::sort(keys.begin(), keys.end());
    const auto id_of = [](std::uint64_t key) { return key >> 32; };
    const auto place_of = [](std::uint64_t key) {
        const int slot = static_cast<int>(key & 0xFFFFFFFFU);
        return StationPlace{slot / kMaxStations, slot % kMaxStations};
    };
    // Within each run of one ID the first two keys are its first two occurrences; the pair to
    // report is the one whose first occurrence comes earliest, the lowest slot.
    std::optional<DuplicatePair> found;
    std::uint64_t found_slot = 0;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (id_of(keys[i]) != id_of(keys[i + 1])) continue;
        const std::uint64_t slot = keys[i] & 0xFFFFFFFFU;
        if (!found || slot < found_slot) {
            found = DuplicatePair{place_of(keys[i]), place_of(keys[i + 1])};
            found_slot = slot;
        }
        while (i + 1 < keys.size() && id_of(keys[i]) == id_of(keys[i + 1])) ++i;
    }
    return found;
}

}  // namespace korvalen
