#pragma once
// The values of a SURF.DAT file that a run holds: period stamps, the station records of a
// data block and the header kept for each input.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "header/run_limits.h"
#include "textio/record_layout.h"
#include "textio/field_values.h"
#include "textio/layout_columns.h"
#include "textio/record_writer.h"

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

// The station record: the eight values of a station for one period, in the output.
inline constexpr RecordLayout kStationRecord =
    layout("1X,F8.3,1X,F8.3,1X,I4,1X,I4,1X,F8.3,1X,I4,1X,F8.3,1X,I4");

// The station records of one data block, one after another, ready to be written: the
// values are copied, never interpreted, so each is held as the columns of its field in the
// station record (`F8.3` or `I4`), and each record ends as every written record does. A
// block's records go out in one copy. Every value starts as zero.
struct StationRecords {
    static constexpr std::size_t kRecordSize = record_length(kStationRecord) + kRecordEnd.size();
    std::array<char, kMaxStations * kRecordSize> records;

    StationRecords();
    // The columns of value `field` (0 to 7) of station `station` (0 on).
    char* value(std::size_t field, std::size_t station) {
        return records.data() + station * kRecordSize + offset_of(kStationRecord, field);
    }
    const char* value(std::size_t field, std::size_t station) const {
        return const_cast<StationRecords*>(this)->value(field, station);
    }
    // The records of stations 0 to count - 1, one after another.
    std::string_view first_records(std::size_t count) const { return {records.data(), count * kRecordSize}; }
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
