/*
 * Picks the station group read by what the running machine supports.
 */
#include "textio/station_group_read.h"

#include "textio/as_written/read_sets.h"
#include "textio/station_group_lanes.h"

namespace korvalen {

StationGroupTake fastest_station_group_take() {
#if defined(KORVALEN_AVX2_COLUMNS)
    if (as_written::machine_has_avx512_vbmi2()) return station_group::take_lane_groups;
#endif
    // Calling through this null is undefined, so test it first.
    return nullptr;
}

}  // namespace korvalen
