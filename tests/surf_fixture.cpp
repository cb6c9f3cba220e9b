/*
 * Turns station values, stamps and header fields into the text of SURF.DAT inputs, and separately
 * into the records a merge of those inputs should leave. Input text spells each value in its
 * shortest form, while expected records go through printf formats with fixed columns. run_merge
 * writes the inputs and their control file and starts the run; holds_records then compares a
 * resulting file with the expected records byte by byte. The same structs feed both sides, so a
 * test describes its data once.
 */
#include "surf_fixture.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace korvalen::testing {

namespace {

// to_chars gives the fewest digits that read back as the same float, so 1001.0f becomes "1001" and
// 0.5f becomes "0.5". It writes no terminator, which is why the string is built from the end
// pointer.
std::string shortest(float value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::vector<std::string> stamp_values(const Stamp& s) {
    std::vector<std::string> values;
    for (std::int32_t v : {s.begin_year, s.begin_day, s.begin_hour, s.begin_second, s.end_year, s.end_day,
                           s.end_hour, s.end_second}) {
        values.push_back(std::to_string(v));
    }
    return values;
}

std::vector<std::string> station_values(const StationRow& r) {
    return {shortest(r.v1), shortest(r.v2), std::to_string(r.v3), std::to_string(r.v4),
            shortest(r.v5), std::to_string(r.v6), shortest(r.v7), std::to_string(r.v8)};
}

// Puts no separator after the last value; callers add the line end themselves.
std::string joined(const std::vector<std::string>& values, const char* separator) {
    std::string text;
    for (const std::string& value : values) {
        if (!text.empty()) text += separator;
        text += value;
    }
    return text;
}

// The first snprintf only measures, and its count leaves out the terminator; the second needs
// size() + 1 to write the last character as well. Argument types must match the format, as nothing
// here checks them.
std::string formatted(const char* format, auto... values) {
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, format, values...)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

}  // namespace

// The fractions .5, .25 and .125 are exact in binary and need at most three decimals, so no
// rounding occurs. The last value stays within four columns for inputs up to 99: input 2, station
// 7 gives 207. It repeats every 100 stations, but the second and fourth values still tell those
// stations apart.
StationRow sample_row(int input, int station, int period) {
    return {static_cast<float>(input) + 0.5f, static_cast<float>(station) + 0.25f, input, station,
            -(static_cast<float>(period) + 0.125f), period, 1000.0f + static_cast<float>(station),
            input * 100 + station % 100};
}

DataBlock sample_block(int input, std::int32_t station_count, int period, const Stamp& stamp) {
    DataBlock block{stamp, {}};
    for (int s = 1; s <= station_count; ++s) block.stations.push_back(sample_row(input, s, period));
    return block;
}

std::vector<std::string> block_values(const DataBlock& block) {
    std::vector<std::string> values = stamp_values(block.stamp);
    for (const StationRow& row : block.stations) {
        // The loop keeps the returned vector alive, so its strings can be moved out.
        for (std::string& value : station_values(row)) values.push_back(std::move(value));
    }
    return values;
}

std::string block_text(const DataBlock& block, BlockLayout layout) {
    switch (layout) {
        case BlockLayout::stamp_and_station_lines: {
            std::string text = joined(stamp_values(block.stamp), " ") + "\r\n";
            for (const StationRow& row : block.stations) text += joined(station_values(row), " ") + "\r\n";
            return text;
        }
        case BlockLayout::one_value_per_line: return joined(block_values(block), "\r\n") + "\r\n";
        case BlockLayout::one_line: return joined(block_values(block), " ") + "\r\n";
    }
    return {};
}

std::int32_t SurfInput::stations() const {
    // A set count overrides the number of IDs, which lets a header announce more or fewer stations
    // than it lists.
    return station_count.value_or(static_cast<std::int32_t>(station_ids.size()));
}

std::string surf_file(const SurfInput& input) {
    Records header{pad(input.file_type, 16) + pad(input.file_version, 16) + input.label,
                   std::to_string(input.comment_count.value_or(static_cast<std::int32_t>(input.comments.size())))};
    header.insert(header.end(), input.comments.begin(), input.comments.end());
    header.push_back(input.projection);
    header.push_back(input.time_zone);
    header.push_back(period_record(input.period, input.stations()));
    for (std::int32_t id : input.station_ids) header.push_back(formatted("%8d", id));
    // The min keeps resize from adding empty records when the limit exceeds the header's length.
    if (input.ends_after_records) header.resize(std::min(header.size(), *input.ends_after_records));

    std::string text;
    for (const std::string& record : header) text += record + "\r\n";
    // A set limit drops the data even if it leaves the whole header in place.
    return input.ends_after_records ? text : text + input.data;
}

std::string pad(std::string_view text, std::size_t width) {
    std::string padded(text.substr(0, width));
    padded.resize(width, ' ');
    return padded;
}

std::string period_record(const Stamp& p, std::int32_t station_count) {
    // The widths add up to 45 columns. They are minimums, so a wider value lengthens the record
    // instead of being cut.
    return formatted("%6d%4d%4d%6d%6d%4d%4d%6d%5d", p.begin_year, p.begin_day, p.begin_hour, p.begin_second,
                     p.end_year, p.end_day, p.end_hour, p.end_second, station_count);
}

std::string stamp_record(const Stamp& s) {
    // Each half takes 17 columns with three blanks between them, 37 in all.
    return formatted("%4d%4d%4d%5d   %4d%4d%4d%5d", s.begin_year, s.begin_day, s.begin_hour, s.begin_second,
                     s.end_year, s.end_day, s.end_hour, s.end_second);
}

// For values that fit their fields and do not round to a negative zero, the C library's
// rounding of the exact binary value gives the digits of the station layout.
std::string station_record(const StationRow& r) {
    // Each field follows one blank, for 56 columns in all. An oversized value widens its field
    // here, whereas the station layout fills the field with asterisks: 12345.678 would give 57
    // columns.
    return formatted(" %8.3f %8.3f %4d %4d %8.3f %4d %8.3f %4d", r.v1, r.v2, r.v3, r.v4, r.v5, r.v6, r.v7, r.v8);
}

Records block_records(const std::vector<DataBlock>& blocks) {
    Records records;
    for (const DataBlock& block : blocks) {
        records.push_back(stamp_record(block.stamp));
        for (const StationRow& row : block.stations) records.push_back(station_record(row));
    }
    return records;
}

// Needs at least one input. The dataset record comes from the last input, but projection, time
// zone and period come from the first; comments and station IDs are gathered in input order.
Records combined_header(const std::vector<SurfInput>& inputs) {
    const SurfInput& last = inputs.back();
    // The output's count as the inputs' count records give it, summed in 32 bits.
    std::uint32_t comment_count = 2;
    std::int32_t station_count = 0;
    for (const SurfInput& input : inputs) {
        // Unsigned addition wraps without undefined behavior. A count of 2147483647 added to the
        // initial 2 gives 2147483649, which the cast below turns into -2147483647.
        comment_count += static_cast<std::uint32_t>(
            input.comment_count.value_or(static_cast<std::int32_t>(input.comments.size())));
        station_count += input.stations();
    }
    Records header{pad(last.file_type, 16) + pad(last.file_version, 16) + pad(last.label, 64),
                   formatted(" %d", static_cast<std::int32_t>(comment_count)),
                   "Produced by KORVALEN  - Version: 1.0               Level: 130510          ",
                   "Following comment lines from each input SURF.DAT file"};
    for (const SurfInput& input : inputs) {
        // The comments written are those the inputs really hold, whatever their count records
        // claim.
        for (const std::string& comment : input.comments) header.push_back(pad(comment, 80));
    }
    header.push_back(pad(inputs.front().projection, 8));
    header.push_back(pad(inputs.front().time_zone, 8));
    header.push_back(period_record(inputs.front().period, station_count));
    for (const SurfInput& input : inputs) {
        for (std::int32_t id : input.station_ids) header.push_back(formatted("%8d", id));
    }
    return header;
}

// Names start in column 22 for up to 999 inputs and are filled to 132 columns, so the trailing
// blanks belong to the expected record.
Records list_opening(const std::vector<std::string>& names, const std::string& output) {
    Records records{" KORVALEN:     Version: 1.0             ", "               Level: 130510          ", " ",
                    " Input SURF.DAT files"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        records.push_back(formatted("     Input file %3d: ", static_cast<int>(i + 1)) + pad(names[i], 132));
    }
    records.push_back(" ");
    records.push_back(" Output SURF.DAT files");
    records.push_back("        Output file: " + pad(output, 132));
    return records;
}

Records header_echo(const Records& header) {
    return Records{" ", " Header records of output SURF.DAT file"} + header;
}

// The empty records and the one holding a single blank are different to holds_records, so they
// can't be interchanged.
Records end_report(const Stamp& s) {
    return {"",
            "",
            "Date/time of last record processed:",
            " ",
            formatted("    Beginning YY, JJJ, HH, SSSS =  %d %d %d %d", s.begin_year, s.begin_day, s.begin_hour,
                      s.begin_second),
            formatted("       Ending YY, JJJ, HH, SSSS =  %d %d %d %d", s.end_year, s.end_day, s.end_hour,
                      s.end_second)};
}

Records operator+(Records first, const Records& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<std::string> input_names(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 1; i <= count; ++i) names.push_back("in" + std::to_string(i) + ".dat");
    return names;
}

// The control file lists a title, the input count, the input names and the output name, in that
// order. Every file must be in the directory before run() is called.
RunResult run_merge(const ScratchDir& dir, const std::vector<SurfInput>& inputs) {
    std::vector<std::string> names = input_names(inputs.size());
    std::string control = control_record("merge run") + "\r\n" + control_record(std::to_string(inputs.size())) + "\r\n";
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        dir.write(names[i], surf_file(inputs[i]));
        control += control_record(names[i]) + "\r\n";
    }
    control += control_record("out.dat") + "\r\n";
    dir.write("korvalen.inp", control);
    return dir.run();
}

::testing::AssertionResult holds_records(const std::optional<std::string>& file, const Records& expected) {
    if (!file) return ::testing::AssertionFailure() << "the file does not exist";
    std::string_view rest = *file;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Only CR LF ends a record, so a last record without it counts as missing even if its text
        // matches.
        std::size_t end = rest.find("\r\n");
        if (end == std::string_view::npos) {
            return ::testing::AssertionFailure() << "the file ends before record " << i + 1 << " of "
                                                 << expected.size() << ", expected \"" << expected[i] << "\"";
        }
        if (rest.substr(0, end) != expected[i]) {
            return ::testing::AssertionFailure() << "record " << i + 1 << " is \"" << rest.substr(0, end)
                                                 << "\",\n       expected \"" << expected[i] << "\"";
        }
        rest.remove_prefix(end + 2);
    }
    // Without this check a file with extra records after the expected ones would pass.
    if (!rest.empty()) {
        return ::testing::AssertionFailure() << "the file holds more than the " << expected.size()
                                             << " expected records; next: \"" << rest.substr(0, rest.find("\r\n"))
                                             << "\"";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace korvalen::testing
