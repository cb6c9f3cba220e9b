// The read of a station group's eight values together, in other writers' spellings: every
// field it fills is the field of the value read alone, the groups it must take it takes, and
// a group with any value its digits do not decide is left whole, no target changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "textio/free_format.h"
#include "textio/general_value_text.h"
#include "textio/layout_columns.h"
#include "textio/number_format.h"
#include "textio/record_layout.h"
#include "textio/record_reader.h"
#include "textio/station_group_read.h"

namespace korvalen::testing {
namespace {

constexpr RecordLayout kStation = layout("1X,F8.3,1X,F8.3,1X,I4,1X,I4,1X,F8.3,1X,I4,1X,F8.3,1X,I4");
constexpr std::string_view kKinds = "rriiriri";

// The columns of the field of kind `kind` that the value `text` read alone fills.
std::string field_of(const std::string& text, char kind) {
    std::string field(kind == 'r' ? 8 : 4, '?');
    if (kind == 'r') {
        float value = 0;
        EXPECT_EQ(parse_real_text(text, value), ValueTextResult::ok) << text;
        format_real_field(value, 8, 3, field.data());
    } else {
        std::int32_t value = 0;
        EXPECT_EQ(parse_integer_text(text, value), ValueTextResult::ok) << text;
        format_integer_field(value, 4, field.data());
    }
    return field;
}

// The station fields of `groups` groups, each target a field of its own, the first of each
// group starting it.
struct StationFields {
    explicit StationFields(std::size_t groups) : columns(8 * groups) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            columns[k].fill('?');
            targets.emplace_back(kStation.steps[k % 8], columns[k].data());
            targets.back().starts_group = k % 8 == 0;
        }
    }
    std::string field(std::size_t k) const { return std::string(columns[k].data(), targets[k].columns); }

    std::vector<std::array<char, 8>> columns;
    std::vector<FreeTarget> targets;
};

struct GroupCase {
    const char* reason;
    std::array<const char*, 8> values;
    bool taken;  // whether the take takes the group
};

const GroupCase kGroups[] = {
    {"list-directed reals and integers",
     {"13.9309998", "39.7179985", "645", "10", "304.441986", "76", "979.616028", "0"}, true},
    {"exponent spellings",
     {"1.393100E+01", "3.971800E+01", "645", "10", "3.044420E+02", "76", "9.796160E+02", "0"}, true},
    {"negatives, and digits after the thousandths far from half of one",
     {"-13.9309998", "-9.99940000", "-645", "-1", "-304.441986", "-999", "-1.000000E+00", "9999"}, true},
    {"few decimals or none, made up with zeros", {"2.5", "270", "169", "3", "3.", "0", "1023.", "7"}, true},
    {"the carry past 9s of a thousandth rounded up, over the point, into a blank or past a minus",
     {"9.99999962", "999.99962", "1", "2", "-99.9996", "4", "1025.56995", "6"}, true},
    {"the carry in the second half of the group", {"1.5", "2.5", "1", "2", "0.9996", "4", "-9.99999", "6"}, true},
    {"a carry past the field's first column", {"9999.9996", "1.5", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"a carry that would move the minus out of the field", {"1.5", "1.5", "1", "2", "3.5", "4", "-999.99951", "6"},
     false},
    {"negative zero", {"-0.000000E+00", "1.5", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"exponents that make numbers below 0.1 and below one thousandth",
     {"8.74000028E-02", "5.29999994E-02", "1", "2", "3.9996E-04", "4", "1.25E-05", "6"}, true},
    {"digits near half of a thousandth in numbers below one thousandth, decided by the spacing of floats there",
     {"4.997E-04", "5.002E-04", "1", "2", "4.99789996E-04", "4", "5.5", "6"}, true},
    {"an exponent that makes a number below 1, rounded up to 1 or not",
     {"8.740000E-01", "1.5", "1", "2", "9.999600E-01", "4", "5.5", "6"}, true},
    {"a negative number below 1 from an exponent", {"-8.740000E-01", "1.5", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"a value the field does not hold", {"12345.5", "1.5", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"an integer past the I4 field", {"1.5", "1.5", "10000", "2", "3.5", "4", "5.5", "6"}, false},
    {"I4 limits", {"1.5", "1.5", "9999", "-999", "3.5", "0", "5.5", "-1"}, true},
    {"digits just below half of a thousandth", {"1.00049999", "4095.00049", "1", "2", "8191.0004", "4", "5.0005", "6"},
     false},
    {"digits past half of a thousandth whose float lies below it",
     {"1.5", "1.5", "1", "2", "1000.00050001", "4", "5.5", "6"}, false},
    {"a plus sign", {"+1.5", "1.5", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"a leading zero", {"1.5", "1.5", "01", "2", "3.5", "4", "5.5", "6"}, false},
    {"a zero after a minus in an integer", {"1.5", "1.5", "1", "-0", "3.5", "4", "5.5", "6"}, false},
    {"a minus and four digits in an integer", {"1.5", "1.5", "1", "2", "3.5", "-1000", "5.5", "6"}, false},
    {"a plus sign on an integer", {"1.5", "1.5", "1", "2", "3.5", "4", "5.5", "+6"}, false},
    {"a minus alone", {"1.5", "1.5", "-", "2", "3.5", "4", "5.5", "6"}, false},
    {"a point in an integer", {"1.5", "1.5", "1.", "2", "3.5", "4", "5.5", "6"}, false},
    {"a repeat count", {"1.5", "2*1.5", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"a comma after a value", {"1.5,", "1.5", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"a value of sixteen columns", {"1.50000000000000", "1.5", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"a value in the second half whose exponent lies past its lane's sixteen columns",
     {"1.5", "1.5", "1", "2", "3.5", "4", "1.00000000000000E+02", "6"}, false},
    {"a D exponent and one exponent digit", {"1.5D+00", "1.5E+1", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"two points", {"1.5", "1.5", "1", "2", "3.5.5", "4", "5.5", "6"}, false},
    {"an exponent digit for its sign", {"1.5", "1.5E901", "1", "2", "3.5", "4", "5.5", "6"}, false},
    {"a minus and an exponent without digits between", {"1.5", "1.5", "1", "2", "-E+01", "4", "5.5", "6"}, false},
    {"a point for an exponent digit", {"1.5", "1.5", "1", "2", "3.5", "4", "1.5E+.1", "6"}, false},
    {"points past a lane's eighth column, moved back by their exponents",
     {"12345678.9E-05", "1.5", "1", "2", "3.5", "4", "123456789.E-06", "6"}, true},
    {"exponents that move the point both ways",
     {"2.726090E+02", "12.5000E-01", "1", "2", "0.5000E+00", "4", "1234.5678E-02", "6"}, true},
};

// Each group, with the blanks between values varied, at a record's end and before more
// values, read by the take this machine runs: where it takes it, every field is that of its
// value read alone and the group's length ends at its last value; where it declines, no
// field is changed.
TEST(StationGroupRead, EachFieldIsThatOfItsValueReadAlone) {
    const StationGroupTake take = fastest_station_group_take();
    if (take == nullptr) GTEST_SKIP() << "this machine reads the values one after another";
    for (const GroupCase& c : kGroups) {
        for (const std::size_t blanks : {1, 3, 8, 18}) {
            std::string text;
            for (const char* value : c.values) text += std::string(text.empty() ? 0 : blanks, ' ') + value;
            SCOPED_TRACE(std::string(c.reason) + ": \"" + text + "\"");
            for (const std::string after : {"", " 5 6"}) {
                RecordReader in = RecordReader::over_bytes(text + after + "\r\n");
                std::string_view held;
                ASSERT_TRUE(in.next_record(held));
                StationFields fields(1);
                const StationGroupRun run = take(held.data(), held.data() + held.size(), {}, fields.targets);
                const bool taken = run.targets == 8;
                EXPECT_TRUE(taken || run.targets == 0);
                // The values are found within 128 columns from the first.
                if (c.taken && text.size() <= 128) {
                    EXPECT_TRUE(taken);
                }
                EXPECT_FALSE(taken && text.size() > 128);
                for (std::size_t k = 0; k < 8; ++k) {
                    EXPECT_EQ(fields.field(k), taken ? field_of(c.values[k], kKinds[k])
                                                     : std::string(fields.targets[k].columns, '?'))
                        << c.values[k];
                }
                if (taken) {
                    EXPECT_EQ(run.after, held.data() + text.size());
                }
            }
        }
    }
}

// A record that ends before its group's eighth value, the rest of the group on the next line
// held after it and a whole group on the line after that, all within the 128 columns the take
// looks at: the take leaves the record's values to the value-by-value read and takes nothing
// of the lines, whose first does not start a group.
TEST(StationGroupRead, AGroupCutByTheRecordsEndIsNotTaken) {
    const StationGroupTake take = fastest_station_group_take();
    if (take == nullptr) GTEST_SKIP() << "this machine reads the values one after another";
    const std::array<const char*, 8> values = {"1.5", "2.5", "3", "4", "5.5", "6", "7.5", "8"};
    for (const std::size_t in_record : {1, 4, 7}) {
        for (const char* line_end : {"\r\n", "\n"}) {
            std::string record;
            std::string rest;
            for (std::size_t v = 0; v < 8; ++v) (v < in_record ? record : rest) += std::string(" ") + values[v];
            std::string whole;
            for (const char* value : values) whole += std::string(" ") + value;
            const std::string ahead = rest + line_end + whole + line_end;
            SCOPED_TRACE("\"" + record + "\" then \"" + ahead + "\"");
            // The bytes as a reader holds them, readable well past the text held.
            const std::string bytes = record + line_end + ahead + std::string(128, ' ');
            StationFields fields(2);
            const StationGroupRun run =
                take(bytes.data() + 1, bytes.data() + record.size(),
                     std::string_view(bytes.data() + record.size() + std::string_view(line_end).size(), ahead.size()),
                     fields.targets);
            EXPECT_EQ(run.targets, 0U);
            EXPECT_EQ(run.lines, 0U);
            for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(fields.field(k), std::string(fields.targets[k].columns, '?'));
        }
    }
}

// A random value in a spelling of other writers, near the edges the group read decides: nine
// significant digits or seven with an exponent, few decimals, digits near half of a
// thousandth, 9s that carry, negatives, values past the fields, and now and then one the
// reader takes otherwise.
std::string random_value(std::mt19937_64& rng, char kind) {
    char text[64];
    if (kind == 'i') {
        const long long integer = static_cast<long long>(rng() % 11000) - 1000;
        std::snprintf(text, sizeof text, rng() % 50 == 0 ? "%+lld" : "%lld", integer);
        return text;
    }
    const double whole = static_cast<double>(rng() % 2 == 0 ? rng() % 10 : rng() % 10500);
    double value = whole + static_cast<double>(rng() % 1000) / 1000.0;
    switch (rng() % 4) {
        case 0: value += (rng() % 2 == 0 ? 0.0005 : 0.000999) - 1e-9 * static_cast<double>(rng() % 20); break;
        case 1: value = static_cast<double>(static_cast<float>(value)); break;
        default: value += static_cast<double>(rng() % 1000) / 1e6;
    }
    if (rng() % 5 == 0) value = -value;
    if (rng() % 20 == 0) value /= 100;
    switch (rng() % 4) {
        case 0: std::snprintf(text, sizeof text, std::fabs(value) < 0.1 ? "%.8E" : "%#.9g", value); break;
        case 1: std::snprintf(text, sizeof text, "%.6E", value); break;
        case 2: std::snprintf(text, sizeof text, "%.*f", static_cast<int>(rng() % 12), value); break;
        default: std::snprintf(text, sizeof text, "%.*f", 4 + static_cast<int>(rng() % 6), value);
    }
    return text;
}

// Runs of station groups on records of one or many groups, read by the free-format reader:
// every field as its value read alone fills it, whichever read takes its group.
TEST(StationGroupRead, RunsOfGroupsReadAsEachValueAlone) {
    std::mt19937_64 rng(20270105);
    constexpr std::size_t kGroupsRead = 3000;
    std::string bytes;
    std::vector<std::string> values;
    for (std::size_t g = 0; g < kGroupsRead; ++g) {
        for (std::size_t v = 0; v < 8; ++v) {
            values.push_back(random_value(rng, kKinds[v]));
            bytes += std::string(1 + rng() % 6, ' ') + values.back();
        }
        if (rng() % 3 != 0) bytes += "\r\n";
    }
    bytes += "\r\n";
    StationFields fields(kGroupsRead);
    RecordReader in = RecordReader::over_bytes(bytes);
    ASSERT_EQ(FreeFormatReader().read(in, fields.targets, false), FreeReadOutcome::done);
    for (std::size_t k = 0; k < values.size(); ++k) {
        EXPECT_EQ(fields.field(k), field_of(values[k], kKinds[k % 8])) << values[k];
    }
}

// A data block's station records as the reader fills them: each group's targets the fields of
// one record, laid one blank apart, and the records one line end apart, in a row; every other
// column marked, to show that only the fields are written.
struct StationRecordsInRow {
    static constexpr std::size_t kSpacing = record_length(kStation) + 2;

    explicit StationRecordsInRow(std::size_t groups) : text(groups * kSpacing, '|') {
        for (std::size_t k = 0; k < 8 * groups; ++k) {
            char* const field = text.data() + (k / 8) * kSpacing + offset_of(kStation, k % 8);
            targets.emplace_back(kStation.steps[k % 8], field);
            std::fill_n(field, targets.back().columns, '?');
            if (k % 8 != 0) continue;
            targets.back().starts_group = targets.back().group_is_record = true;
            targets.back().records_in_row = static_cast<std::uint16_t>(groups - k / 8);
        }
    }
    std::string field(std::size_t k) const {
        return std::string(static_cast<const char*>(targets[k].place), targets[k].columns);
    }
    // The columns that are no field's, which no read may change.
    std::string between_fields() const {
        std::string marks = text;
        for (const FreeTarget& target : targets) {
            std::fill_n(marks.begin() + (static_cast<const char*>(target.place) - text.data()), target.columns, '.');
        }
        return marks;
    }

    std::string text;
    std::vector<FreeTarget> targets;
};

// A value as list-directed and exponent writers spell the reals of thousandths (nine
// significant digits, or seven and an exponent), which the station group read mostly takes,
// and now and then a random one.
std::string written_value(std::mt19937_64& rng, char kind) {
    if (rng() % 10 == 0) return random_value(rng, kind);
    if (kind == 'i') return std::to_string(rng() % 1000);
    const float value = static_cast<float>(static_cast<double>(rng() % 1'100'000) / 1000.0);
    char text[64];
    std::snprintf(text, sizeof text, rng() % 2 == 0 ? "%#.9g" : "%.6E", static_cast<double>(value));
    return text;
}

// Runs of lines of one station group each, broken now and then by a line of two groups, a
// group over two lines, a blank line, a line with text after its carriage return (text of no
// record) or a tab, read into records in a row through reader windows that end lines at any
// column: every field as its value read alone fills it, nothing else written, and the record
// number at the end that of the last line.
TEST(StationGroupRead, RunsOfLinesReadIntoRecordsInARow) {
    std::mt19937_64 rng(20270106);
    constexpr std::size_t kGroupsRead = 2000;
    std::string bytes;
    std::vector<std::string> values;
    std::int64_t lines = 0;
    auto end_line = [&](const char* end) {
        bytes += end;
        ++lines;
    };
    for (std::size_t g = 0; g < kGroupsRead; ++g) {
        const std::uint64_t shape = rng() % 32;
        bytes += std::string(rng() % 6, ' ');
        for (std::size_t v = 0; v < 8; ++v) {
            values.push_back(written_value(rng, kKinds[v]));
            if (v != 0) bytes += shape == 0 && v == 4 ? std::string("\r\n ") : std::string(1 + rng() % 6, ' ');
            if (shape == 0 && v == 4) ++lines;
            bytes += values.back();
        }
        if (g + 1 == kGroupsRead) break;
        switch (shape) {
            case 1: bytes += std::string(1 + rng() % 3, ' '); break;  // the next group on the same line
            case 2: end_line("\r7 7 7 7\n"); break;
            case 3: bytes += "\t"; end_line("\r\n"); break;
            case 4: end_line("\r\n"); end_line("   \r\n"); break;
            default: bytes += std::string(rng() % 3, ' '); end_line(rng() % 4 == 0 ? "\n" : "\r\n");
        }
    }
    end_line("\r\n");
    for (const std::size_t window : {0, 300, 1000}) {
        SCOPED_TRACE("window " + std::to_string(window));
        StationRecordsInRow records(kGroupsRead);
        const std::string marks = records.between_fields();
        RecordReader in =
            window == 0 ? RecordReader::over_bytes(bytes) : RecordReader::over_bytes_in_window(bytes, window);
        ASSERT_EQ(FreeFormatReader().read(in, records.targets, false), FreeReadOutcome::done);
        for (std::size_t k = 0; k < values.size(); ++k) {
            ASSERT_EQ(records.field(k), field_of(values[k], kKinds[k % 8])) << "value " << k << ": " << values[k];
        }
        EXPECT_EQ(records.between_fields(), marks);
        EXPECT_EQ(in.record_number(), lines);
    }
}

}  // namespace
}  // namespace korvalen::testing
