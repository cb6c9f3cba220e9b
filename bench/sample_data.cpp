/*
 * Turns command-line arguments into a shape, and a shape into periods, station values and the text
 * of records. Nothing is kept between calls: every value follows from the shape, the input, the
 * station and the period, so the generator and the merge check can each build the same text on
 * their own. parse_shape must succeed before its shape is used. The append functions add to the
 * caller's string and leave line ends to the caller.
 */
#include "sample_data.h"

#include <charconv>

namespace sample {

namespace {

// The whole text must be a number: from_chars stops at the first foreign character, so the end
// check turns down "12x". Empty text, a leading blank or plus sign, and a value too large for the
// type fail as well.
bool parse_number(std::string_view text, long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits `text` at commas into numbers; false when a piece is not a number.
bool parse_list(std::string_view text, std::vector<long long>& values) {
    values.clear();
    for (;;) {
        std::size_t comma = text.find(',');
        long long value = 0;
        // Without a comma the length is npos and substr takes all that is left, so the last piece
        // goes the same way as the others. An empty piece, as in "3,,4" or after a trailing comma,
        // fails here.
        if (!parse_number(text.substr(0, comma), value)) return false;
        values.push_back(value);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// One step of the splitmix64 sequence: a well-mixed 64-bit value from any state.
std::uint64_t mix(std::uint64_t& state) {
    // The caller's state advances by a fixed step, while the scrambling below works on a copy.
    // Unsigned arithmetic wraps, as the sequence needs.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A whole number drawn evenly (near enough) from [low, high].
std::int64_t draw(std::uint64_t& state, std::int64_t low, std::int64_t high) {
    // Both ends can be drawn: for 0 to 4 the remainder is taken by 5. Needs low <= high.
    return low + static_cast<std::int64_t>(mix(state) % static_cast<std::uint64_t>(high - low + 1));
}

}  // namespace

// Returns an empty string on success and otherwise the message for the user. Fields are filled as
// the checks proceed, so after a failure the shape may be half changed and must not be used.
std::string parse_shape(std::string_view files, std::string_view stations,
                        std::string_view periods, std::string_view seed, std::string_view start,
                        Shape& shape) {
    long long file_count = 0;
    long long period_count = 0;
    long long seed_value = 0;
    if (!parse_number(files, file_count) || file_count < 1 || file_count > 99) {
        return "FILES must be a count of 1 to 99";
    }
    if (!parse_number(periods, period_count) || period_count < 0 || period_count > 10'000'000) {
        return "PERIODS must be a count of 0 or more";
    }
    if (!parse_number(seed, seed_value)) return "SEED must be a whole number";
    std::vector<long long> counts;
    if (!parse_list(stations, counts)) return "STATIONS must be a count or a list of counts";
    if (counts.size() == 1) counts.assign(static_cast<std::size_t>(file_count), counts[0]);
    if (counts.size() != static_cast<std::size_t>(file_count)) {
        return "STATIONS lists a count for some inputs only";
    }
    shape.stations.clear();
    for (long long count : counts) {
        // Station IDs are made from the input and station numbers, so at most 999 each.
        if (count < 0 || count > 999) return "a station count must lie in 0..999";
        shape.stations.push_back(static_cast<int>(count));
    }
    shape.periods = static_cast<int>(period_count);
    // A negative seed is accepted and wraps, so -1 becomes the largest 64-bit value; the label
    // shows that unsigned number.
    shape.seed = static_cast<std::uint64_t>(seed_value);
    // Without START the start fields keep what the caller's shape already holds.
    if (!start.empty()) {
        std::vector<long long> begin;
        // The size test comes before the indexing, which relies on three values being there. Day
        // 366 passes only in a leap year: 2012,366,0 is valid, 2013,366,0 is not.
        if (!parse_list(start, begin) || begin.size() != 3 || begin[1] < 1 ||
            begin[1] > (is_leap_year(static_cast<int>(begin[0])) ? 366 : 365) || begin[2] < 0 ||
            begin[2] > 23) {
            return "START must be YEAR,DAY,HOUR with a valid day of year and an hour 0..23";
        }
        shape.start_year = static_cast<int>(begin[0]);
        shape.start_day = static_cast<int>(begin[1]);
        shape.start_hour = static_cast<int>(begin[2]);
    }
    return {};
}

// A stamp holds the begin in its first four items and the end in its last four. After a period
// ending at 2013 365 23, the next begins there; its hour 24 becomes 0, day 366 exceeds 365, and it
// ends at 2014 1 0.
Stamp next_period(const Stamp& stamp) {
    Stamp next{};
    // The new period begins where this one ends and lasts one hour.
    for (std::size_t i = 0; i < 4; ++i) next[i] = stamp[i + 4];
    std::int32_t year = next[0];
    std::int32_t day = next[1];
    std::int32_t hour = next[2] + 1;
    if (hour == 24) {
        hour = 0;
        if (++day > (is_leap_year(year) ? 366 : 365)) {
            day = 1;
            ++year;
        }
    }
    next[4] = year;
    next[5] = day;
    next[6] = hour;
    next[7] = 0;
    return next;
}

Stamp first_period(const Shape& shape) {
    // The period before the first one ends where the first begins.
    Stamp before{0, 0, 0, 0, shape.start_year, shape.start_day, shape.start_hour, 0};
    return next_period(before);
}

// Begin of the first period and end of the last, found by stepping through them all. From 2013 360
// 0, 24 periods end at 2013 361 0. A count of 0 gives the same result as 1.
Stamp covered_period(const Shape& shape) {
    Stamp first = first_period(shape);
    Stamp last = first;
    for (int period = 1; period < shape.periods; ++period) last = next_period(last);
    return {first[0], first[1], first[2], first[3], last[4], last[5], last[6], last[7]};
}

StationValues station_values(const Shape& shape, int input, int station, int period) {
    // Every station-period has its own sequence, so values never depend on the order in
    // which they are made.
    std::uint64_t state = shape.seed;
    // Each number is folded in at its own mixing step, so input 1 with station 2 starts
    // differently from input 2 with station 1.
    state = mix(state) ^ static_cast<std::uint64_t>(input);
    state = mix(state) ^ static_cast<std::uint64_t>(station);
    state = mix(state) ^ static_cast<std::uint64_t>(period);
    std::uint64_t missing = mix(state);
    // A braced list is evaluated from left to right, which fixes the order of the draws.
    // Reordering entries changes the data for a given seed. Precipitation draws a second time only
    // in some cases, and being last it shifts no other value.
    StationValues values = {
        draw(state, 0, 30'000),             // wind speed, m/s
        draw(state, 0, 360'000),            // wind direction, degrees
        draw(state, 0, 999),                // ceiling height, hundreds of feet
        draw(state, 0, 10),                 // cloud cover, tenths
        draw(state, 240'000, 320'000),      // temperature, K
        draw(state, 0, 100),                // relative humidity, percent
        draw(state, 950'000, 1'050'000),    // pressure, hPa
        draw(state, 0, 4) == 0 ? draw(state, 1, 45) : 0,  // precipitation code
    };
    // About 2 in 100 values missing: 8 bits of `missing` per value, 5 of 256 marked.
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Eight values use up the 64 bits exactly. A byte of 4 marks its value missing, a byte of
        // 5 does not. Reals are held in thousandths and so need their own marker.
        if (((missing >> (8 * i)) & 0xFF) < 5) values[i] = kIsReal[i] ? kMissingThousandths : kMissing;
    }
    return values;
}

// The first ID is 101001 and the highest possible 199999. With at most 999 stations, input 0 ends
// by 101999 and input 1 starts at 102001, so IDs stay distinct and ascending across inputs.
std::int32_t station_id(int input, int station) { return 100000 + 1000 * (input + 1) + station + 1; }

std::string label(const Shape& shape, int input) {
    return "Sample stations, input " + std::to_string(input + 1) + " of " +
           std::to_string(shape.stations.size()) + ", seed " + std::to_string(shape.seed);
}

std::vector<std::string> comments(const Shape& shape, int input) {
    std::vector<std::string> lines = {"Generated surface observations, " +
                                      std::to_string(shape.stations[static_cast<std::size_t>(input)]) +
                                      " stations, " + std::to_string(shape.periods) + " hourly periods"};
    // Every second input carries a second comment, so comment counts differ between inputs.
    if (input % 2 == 1) lines.push_back("Missing values are 9999; reals are in SI units except pressure (hPa)");
    return lines;
}

// Width 0 gives the shortest form; a number wider than the field is written whole, not cut. For
// example -42 in width 5 becomes three digits' worth of text after two blanks.
void append_integer(std::string& out, std::int64_t value, std::size_t width) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* first = end;
    // Negating as unsigned also works for the lowest 64-bit value, whose positive counterpart does
    // not fit the signed type.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--first = '-';
    std::size_t length = static_cast<std::size_t>(end - first);
    if (length < width) out.append(width - length, ' ');
    out.append(first, length);
}

void append_thousandths(std::string& out, std::int64_t thousandths, std::size_t width) {
    // The digits are made from the right: three decimals, the point, then the whole part.
    char text[32];
    char* end = text + sizeof text;
    char* first = end;
    std::uint64_t magnitude =
        thousandths < 0 ? 0 - static_cast<std::uint64_t>(thousandths) : static_cast<std::uint64_t>(thousandths);
    // Always three rounds, so leading zeros among the decimals survive: 5 becomes 0.005.
    for (int decimal = 0; decimal < 3; ++decimal) {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    *--first = '.';
    // Runs at least once, which puts a 0 before the point for values below one.
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (thousandths < 0) *--first = '-';
    std::size_t length = static_cast<std::size_t>(end - first);
    if (length < width) out.append(width - length, ' ');
    out.append(first, length);
}

// Longer text is cut to the width, so the field always takes exactly that many columns.
void append_padded(std::string& out, std::string_view text, std::size_t width) {
    out.append(text.substr(0, width));
    if (text.size() < width) out.append(width - text.size(), ' ');
}

void append_stamp_record(std::string& out, const Stamp& stamp) {
    for (std::size_t half = 0; half < 2; ++half) {
        if (half == 1) out.append(3, ' ');  // the group's 3X, written only when a field follows
        append_integer(out, stamp[4 * half + 0], 4);
        append_integer(out, stamp[4 * half + 1], 4);
        append_integer(out, stamp[4 * half + 2], 4);
        append_integer(out, stamp[4 * half + 3], 5);
    }
}

// A real takes 9 columns with its blank and an integer 5. The blank is needed: a pressure of
// 1050.000 fills all 8 columns and would otherwise run into the value before it.
void append_station_record(std::string& out, const StationValues& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        out.push_back(' ');
        if (kIsReal[i]) {
            append_thousandths(out, values[i], 8);
        } else {
            append_integer(out, values[i], 4);
        }
    }
}

// Both halves of the period share the four widths through i % 4. The count's 5 columns hold even
// the largest total, 99 inputs of 999 stations, or 98901.
void append_period_record(std::string& out, const Stamp& period, int station_count) {
    static constexpr std::array<std::size_t, 4> kWidths = {6, 4, 4, 6};
    for (std::size_t i = 0; i < period.size(); ++i) append_integer(out, period[i], kWidths[i % 4]);
    append_integer(out, station_count, 5);
}

}  // namespace sample
