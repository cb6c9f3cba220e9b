#pragma once
// The values of a SURF.DAT file that a run holds: period stamps, the station value tables
// and the header kept for each input.

#include <array>
#include <cstdint>

#include "driver/limits.h"
#include "textio/field_values.h"

namespace korvalen {

// A period: begin year, day of year, hour and seconds, then the same for its end. Compared
// field by field; never taken as a date.
struct PeriodStamp {
    std::int32_t begin_year = 0;
    std::int32_t begin_day = 0;
    std::int32_t begin_hour = 0;
    std::int32_t begin_second = 0;
    std::int32_t end_year = 0;
    std::int32_t end_day = 0;
    std::int32_t end_hour = 0;
    std::int32_t end_second = 0;

    bool operator==(const PeriodStamp&) const = default;
};

// The eight values of every station of one data block, one table per value: real, real,
// integer, integer, real, integer, real, integer. Copied, never interpreted, so each value
// is held as the columns of its field in the station record (`F8.3` or `I4`), ready to be
// copied out. Every value starts as zero.
using RealColumns = FixedText<8>;
using IntegerColumns = FixedText<4>;

struct StationTables {
    std::array<RealColumns, kMaxStations> value1;
    std::array<RealColumns, kMaxStations> value2;
    std::array<IntegerColumns, kMaxStations> value3;
    std::array<IntegerColumns, kMaxStations> value4;
    std::array<RealColumns, kMaxStations> value5;
    std::array<IntegerColumns, kMaxStations> value6;
    std::array<RealColumns, kMaxStations> value7;
    std::array<IntegerColumns, kMaxStations> value8;

    StationTables();
};

struct InputHeader {
    FixedText<16> file_type;
    FixedText<16> file_version;
    FixedText<64> label;
    std::int32_t comment_count = 0;
    FixedText<8> projection;  // CPMAP
    FixedText<8> time_zone;   // CTZ
    PeriodStamp period;
    std::int32_t station_count = 0;  // NSSTA of this input
};

// The station IDs of every input, addressed by input and position in file order.
struct StationIdTable {
    std::array<std::int32_t, kMaxFiles * kMaxStations> ids;
    std::int32_t& at(int input, int position) { return ids[static_cast<std::size_t>(input * kMaxStations + position)]; }
    std::int32_t at(int input, int position) const { return ids[static_cast<std::size_t>(input * kMaxStations + position)]; }
};

}  // namespace korvalen
