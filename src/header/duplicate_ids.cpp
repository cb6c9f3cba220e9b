#include "header/duplicate_ids.h"

#include <algorithm>
#include <vector>

namespace korvalen {

std::optional<DuplicatePair> find_duplicate_station(const StationIdTable& ids,
                                                    std::span<const InputHeader> headers) {
    struct Entry {
        std::int32_t id;
        StationPlace place;
        int order;  // the station's place in the order of all stations
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(kMaxFiles * kMaxStations));
    for (std::size_t input = 0; input < headers.size(); ++input) {
        for (int position = 0; position < headers[input].station_count; ++position) {
            int order = static_cast<int>(entries.size());
            entries.push_back({ids.at(static_cast<int>(input), position),
                               {static_cast<int>(input), position}, order});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.id != b.id ? a.id < b.id : a.order < b.order;
    });
    // Within each run of one ID the first two entries are its first two occurrences; the
    // pair to report is the one whose first occurrence comes earliest.
    std::optional<DuplicatePair> found;
    int found_order = 0;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        if (entries[i].id != entries[i + 1].id) continue;
        if (!found || entries[i].order < found_order) {
            found = DuplicatePair{entries[i].place, entries[i + 1].place};
            found_order = entries[i].order;
        }
        while (i + 1 < entries.size() && entries[i].id == entries[i + 1].id) ++i;
    }
    return found;
}

}  // namespace korvalen
