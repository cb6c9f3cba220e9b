#include "textio/station_group_read.h"

#include "textio/as_written/read_sets.h"
#include "textio/station_group_lanes.h"
#include "textio/station_group_words.h"

namespace korvalen {

StationGroupTake fastest_station_group_take() {
#if defined(KORVALEN_AVX2_COLUMNS)
    if (as_written::machine_has_avx512_vbmi2()) return station_group::take_lane_group;
#endif
    return station_group::take_word_group;
}

StationGroupTake portable_station_group_take() { return station_group::take_word_group; }

}  // namespace korvalen
