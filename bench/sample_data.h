#pragma once
// The benchmark's sample data set: the contents of every generated input, computed from the
// run's shape and seed alone, so that the generator can write the inputs and the checker can
// recompute, value for value, what the merged output must hold.
//
// Reals are held as whole thousandths: every value has at most three decimals, which a
// 32-bit real keeps exactly enough for `F8.3` to give back the same digits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sample {

struct Shape {
    std::vector<int> stations;  // station count of each input
    int periods = 0;
    std::uint64_t seed = 0;
    int start_year = 2013;  // begin of the first period
    int start_day = 360;
    int start_hour = 0;
};

// Reads the command-line spelling of a shape: STATIONS is one count for every input or a
// comma-separated count per input; START is YEAR,DAY,HOUR or empty for the default.
// Returns an error text, empty when the arguments are good.
std::string parse_shape(std::string_view files, std::string_view stations,
                        std::string_view periods, std::string_view seed, std::string_view start,
                        Shape& shape);

// Begin year, day, hour, second, then end year, day, hour, second.
using Stamp = std::array<std::int32_t, 8>;

// The period that follows `stamp`, one hour later, with days and years rolled over.
Stamp next_period(const Stamp& stamp);
Stamp first_period(const Shape& shape);
// The span of all periods: the first period's begin and the last period's end.
Stamp covered_period(const Shape& shape);

inline constexpr std::int32_t kMissing = 9999;
inline constexpr std::int64_t kMissingThousandths = 9999000;

// Which of a station's eight values are reals: wind speed, wind direction, ceiling height,
// cloud cover, temperature, relative humidity, pressure, precipitation code.
inline constexpr std::array<bool, 8> kIsReal = {true, true, false, false, true, false, true, false};

// A station's values for one period: thousandths for the reals, the integer for the rest.
using StationValues = std::array<std::int64_t, 8>;

StationValues station_values(const Shape& shape, int input, int station, int period);

std::int32_t station_id(int input, int station);

std::string label(const Shape& shape, int input);
std::vector<std::string> comments(const Shape& shape, int input);
inline constexpr std::string_view kProjection = "LCC     ";
inline constexpr std::string_view kTimeZone = "UTC-0500";

// Text builders. Each appends to `out` without any line end.
void append_integer(std::string& out, std::int64_t value, std::size_t width);  // width 0: shortest
// A real of whole thousandths with three decimals, right-justified in `width` (0: shortest).
void append_thousandths(std::string& out, std::int64_t thousandths, std::size_t width);
void append_padded(std::string& out, std::string_view text, std::size_t width);

// The records as the merging program writes them: stamp `2(3I4,I5,3X)` and station
// `1X,F8.3,1X,F8.3,1X,I4,1X,I4,1X,F8.3,1X,I4,1X,F8.3,1X,I4`.
void append_stamp_record(std::string& out, const Stamp& stamp);
void append_station_record(std::string& out, const StationValues& values);
// The period record `2(I6,2I4,I6),I5`.
void append_period_record(std::string& out, const Stamp& period, int station_count);

}  // namespace sample
