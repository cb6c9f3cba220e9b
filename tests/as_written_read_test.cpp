// The reads as written of station values, each read set on its own. A reader given the
// station layout's reads copies a station record, or a run of eight values, straight into
// the columns of its targets where the text is spelled as the layout writes it, and reads
// value by value everywhere else. Whatever the text, it must leave what the value-by-value
// reader leaves: the same bytes in every table, the same stamp, the same ending (status and
// message of a failure included) and the same next record. DataBlockReader, which reads the
// blocks of a run this way, is held to the same. A set this machine cannot run, or that the
// build leaves out, shows as skipped tests that name it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_failure.h"
#include "header/surf_records.h"
#include "header/surf_types.h"
#include "textio/record_layout.h"
#include "textio/free_format.h"
#include "textio/layout_columns.h"
#include "textio/number_format.h"
#include "textio/record_reader.h"
#include "textio/as_written/read_sets.h"

namespace korvalen::testing {
namespace {

constexpr RecordLayout kStation = layout("1X,F8.3,1X,F8.3,1X,I4,1X,I4,1X,F8.3,1X,I4,1X,F8.3,1X,I4");
constexpr int kValues = 8;

bool is_integer_value(int k) { return kStation.steps[static_cast<std::size_t>(k)].op == LayoutOp::integer; }
std::size_t width_of(int k) { return kStation.steps[static_cast<std::size_t>(k)].width; }

// The columns of value k (0 to 7) of station s.
template <class Tables>  // StationRecords, const or not
auto columns_of(Tables& tables, std::size_t s, int k) {
    return tables.value(static_cast<std::size_t>(k), s);
}

std::string_view text_of(const StationRecords& tables, std::size_t s, int k) {
    return {columns_of(tables, s, k), width_of(k)};
}

// Appends the targets of station `s`'s values, held as their columns in `tables`, the first
// starting a group, and returns that first one.
FreeTarget& add_station_targets(std::vector<FreeTarget>& targets, StationRecords& tables, std::size_t s) {
    for (int k = 0; k < kValues; ++k) {
        targets.emplace_back(kStation.steps[static_cast<std::size_t>(k)], columns_of(tables, s, k));
    }
    FreeTarget& first = targets[targets.size() - kValues];
    first.starts_group = true;
    return first;
}

// Text with its control characters spelled out, for failure messages.
std::string shown(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        switch (c) {
            case '\r': text += "\\r"; break;
            case '\n': text += "\\n"; break;
            case '\t': text += "\\t"; break;
            default: text += c;
        }
    }
    return text;
}

// Tables in which every value has a text of its own, so that a target that one way leaves
// alone and the other fills shows up.
const StationRecords& marked_tables() {
    static const std::unique_ptr<StationRecords> marked = [] {
        auto tables = std::make_unique<StationRecords>();
        for (std::size_t s = 0; s < kMaxStations; ++s) {
            for (int k = 0; k < kValues; ++k) {
                int n = static_cast<int>(s) * kValues + k;
                if (is_integer_value(k)) {
                    format_integer_field(5000 + n, 4, columns_of(*tables, s, k));
                } else {
                    format_real_field(static_cast<float>(n) + 0.125F, 8, 3, columns_of(*tables, s, k));
                }
            }
        }
        return tables;
    }();
    return *marked;
}

// The tests of one read set, the table's set GetParam(): the reads for the tests' station
// layout, and the same set's for the program's station record, which DataBlockReader reads.
class AsWrittenRead : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        const ReadSet& tested = set();
        if (tested.machine_has == nullptr) GTEST_SKIP() << "the " << tested.name << " reads are not in this build";
        if (!tested.runs_here()) {
            GTEST_SKIP() << "the " << tested.name << " reads need " << tested.needs << ", which this machine lacks";
        }
    }
    static const ReadSet& set() { return kReadSets<kStation>[GetParam()]; }
    static AsWrittenReads block_reads() { return kReadSets<kStationRecord>[GetParam()].reads; }
};

std::string set_name(const ::testing::TestParamInfo<std::size_t>& info) {
    return kReadSets<kStation>[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(ReadSets, AsWrittenRead, ::testing::Range<std::size_t>(0, kReadSets<kStation>.size()),
                         set_name);

// The group reads under test, and the targets that each fills, to show that the texts below
// reach them.
AsWrittenReads tested_groups;
struct GroupCounts {
    std::uint64_t from_records = 0;
    std::uint64_t from_values = 0;
    std::uint64_t from_record_runs = 0;
    std::uint64_t from_group_lines = 0;
};
GroupCounts group_counts;

std::size_t counted_record(std::string_view record, std::span<const FreeTarget> targets) {
    std::size_t taken = tested_groups.take_record(record, targets);
    group_counts.from_records += taken;
    return taken;
}

std::size_t counted_values(const char*& text, const char* end, std::span<const FreeTarget> targets) {
    std::size_t taken = tested_groups.take_values(text, end, targets);
    group_counts.from_values += taken;
    return taken;
}

std::size_t counted_record_run(std::string_view held, std::span<const FreeTarget> targets, std::size_t& bytes,
                               bool leave_last) {
    std::size_t records = tested_groups.take_record_run(held, targets, bytes, leave_last);
    group_counts.from_record_runs += records * kValues;
    return records;
}

std::size_t counted_group_lines(std::string_view held, std::span<const FreeTarget> targets, std::size_t& lines,
                                std::size_t& bytes) {
    std::size_t taken = tested_groups.take_group_lines(held, targets, lines, bytes);
    group_counts.from_group_lines += taken;
    return taken;
}

enum class Way { value_by_value, by_groups, data_block_reader };

const char* name_of(Way way) {
    switch (way) {
        case Way::value_by_value: return "value by value";
        case Way::by_groups: return "by groups";
        default: return "DataBlockReader";
    }
}

// What one way of reading fills, kept from text to text: the tables and the stamp, and how
// its last read ended.
struct Filled {
    std::unique_ptr<StationRecords> tables = std::make_unique<StationRecords>();
    PeriodStamp stamp;
    std::string ending;

    // The marked texts in the first `stations`, and a stamp of its own.
    void reset(std::size_t stations) {
        const StationRecords& marked = marked_tables();
        for (std::size_t s = 0; s < stations; ++s) {
            for (int k = 0; k < kValues; ++k) {
                std::memcpy(columns_of(*tables, s, k), columns_of(marked, s, k), width_of(k));
            }
        }
        stamp = {1, 2, 3, 4, 5, 6, 7, 8};
    }

    // The targets of a data block of `stations`, as DataBlockReader makes them: the stamp's
    // eight integers, then each station's values as their columns, the first starting a group.
    // Three stations of four are marked as the records they are, as DataBlockReader marks
    // them all, so that runs of records and single fields are both taken; a run of records
    // goes up to the next station not marked.
    std::vector<FreeTarget> block_targets(std::size_t stations) {
        std::vector<FreeTarget> targets = {stamp.begin_year, stamp.begin_day, stamp.begin_hour, stamp.begin_second,
                                           stamp.end_year,   stamp.end_day,   stamp.end_hour,   stamp.end_second};
        for (std::size_t s = 0; s < stations; ++s) {
            FreeTarget& first = add_station_targets(targets, *tables, s);
            first.group_is_record = s % 4 != 3;
            first.records_in_row = static_cast<std::uint16_t>(first.group_is_record ? 3 - s % 4 : 0);
        }
        return targets;
    }

    template <class Read>
    void read(Read read) {
        try {
            ending = read() ? "done" : "end of file";
        } catch (const RunFailure& failure) {
            ending = "failure, kind " + std::to_string(static_cast<int>(failure.kind())) + ", status " +
                     std::to_string(failure.exit_status()) + ": " + failure.what();
        }
    }
};

// Reads the same text the three ways, block after block, and tells the first difference.
class BlockReads {
public:
    explicit BlockReads(AsWrittenReads block_reads)
        : data_block_reader_(*filled(Way::data_block_reader).tables, block_reads) {}

    // Reads data blocks of `stations` from `bytes` until a read ends otherwise than done
    // (at most kMostReads of them); returns the first difference between the ways, or "".
    // DataBlockReader always accepts the end of the file, so it is compared only then.
    std::string differences(std::string_view bytes, int stations, bool accept_end_of_file) {
        const auto count = static_cast<std::size_t>(stations);
        // One station more than the block, to show a read that goes past it.
        checked_stations_ = std::min(count + 1, std::size_t{kMaxStations});
        for (Filled& each : filled_) each.reset(checked_stations_);
        Filled& plain = filled(Way::value_by_value);
        Filled& grouped = filled(Way::by_groups);
        Filled& block = filled(Way::data_block_reader);
        const std::vector<FreeTarget> plain_targets = plain.block_targets(count);
        const std::vector<FreeTarget> grouped_targets = grouped.block_targets(count);
        FreeFormatReader plain_reader;
        FreeFormatReader grouped_reader(
            AsWrittenReads{counted_record, counted_values, counted_record_run, nullptr, counted_group_lines});
        const std::string label = "input file 1 \"a.dat\"";
        RecordReader plain_in = RecordReader::over_bytes(bytes, label);
        RecordReader grouped_in = RecordReader::over_bytes(bytes, label);
        // Through a small window, so that runs of records end where the held bytes do and
        // long lines come in pieces.
        RecordReader block_in = RecordReader::over_bytes_in_window(bytes, kBlockReaderWindow, label);
        for (int read = 1; read <= kMostReads; ++read) {
            plain.read([&] { return plain_reader.read(plain_in, plain_targets, accept_end_of_file) == FreeReadOutcome::done; });
            grouped.read([&] {
                return grouped_reader.read(grouped_in, grouped_targets, accept_end_of_file) == FreeReadOutcome::done;
            });
            std::string difference = difference_from_plain(Way::by_groups, plain_in, grouped_in);
            if (accept_end_of_file && difference.empty()) {
                block.read([&] { return data_block_reader_.read(block_in, stations, block.stamp); });
                difference = difference_from_plain(Way::data_block_reader, plain_in, block_in);
            }
            if (!difference.empty()) return "read " + std::to_string(read) + ": " + difference;
            ++(plain.ending == "done"          ? endings.done
               : plain.ending == "end of file" ? endings.end_of_file
                                               : endings.failure);
            if (plain.ending != "done") break;
        }
        return "";
    }

    // How the reads so far have ended.
    struct Endings {
        int done = 0;
        int end_of_file = 0;
        int failure = 0;
    } endings;

private:
    static constexpr int kMostReads = 4;
    static constexpr std::size_t kBlockReaderWindow = 700;

    Filled& filled(Way way) { return filled_[static_cast<std::size_t>(way)]; }
    const Filled& filled(Way way) const { return filled_[static_cast<std::size_t>(way)]; }

    std::string difference_from_plain(Way way, const RecordReader& plain_in, const RecordReader& other_in) const {
        const Filled& plain = filled(Way::value_by_value);
        const Filled& other = filled(way);
        std::string prefix = std::string("value by value / ") + name_of(way) + ": ";
        if (plain.ending != other.ending) return prefix + "ending \"" + plain.ending + "\" / \"" + other.ending + "\"";
        if (!(plain.stamp == other.stamp)) return prefix + "stamps differ";
        if (plain_in.record_number() != other_in.record_number()) {
            return prefix + "stopped at record " + std::to_string(plain_in.record_number()) + " / " +
                   std::to_string(other_in.record_number());
        }
        for (std::size_t s = 0; s < checked_stations_; ++s) {
            for (int k = 0; k < kValues; ++k) {
                std::string_view a = text_of(*plain.tables, s, k);
                std::string_view b = text_of(*other.tables, s, k);
                if (a != b) {
                    return prefix + "station " + std::to_string(s + 1) + " value " + std::to_string(k + 1) + " \"" +
                           std::string(a) + "\" / \"" + std::string(b) + "\"";
                }
            }
        }
        // A group read may store a station's record whole: the columns between its values
        // and its end stay as they are.
        if (plain.tables->first_records(checked_stations_) != other.tables->first_records(checked_stations_)) {
            return prefix + "the columns between the values differ";
        }
        return "";
    }

    std::array<Filled, 3> filled_;  // by Way
    DataBlockReader data_block_reader_;
    std::size_t checked_stations_ = 0;
};

// ---- Building texts ----------------------------------------------------------------------

// The eight values of a station as the station record spells them, blanks first.
std::string station_record(const std::array<std::string, kValues>& values) {
    std::string record;
    for (int k = 0; k < kValues; ++k) {
        std::size_t width = width_of(k);
        record += ' ';
        if (values[static_cast<std::size_t>(k)].size() < width) {
            record.append(width - values[static_cast<std::size_t>(k)].size(), ' ');
        }
        record += values[static_cast<std::size_t>(k)];
    }
    return record;
}

std::string joined(const std::array<std::string, kValues>& values, std::string_view separator = " ") {
    std::string text = values[0];
    for (int k = 1; k < kValues; ++k) text.append(separator).append(values[static_cast<std::size_t>(k)]);
    return text;
}

const std::string kStampRecord = "2013  32   1    0   2013  32   2    0";
const std::array<std::string, kValues> kRow1 = {"2.500", "270.000", "30", "8", "283.150", "65", "1013.200", "0"};
const std::array<std::string, kValues> kRow2 = {"-1.500", "0.000", "-5", "9999", "9999.000", "10", "-1.000", "-999"};
const std::array<std::string, kValues> kEdges = {"-999.999", "9999.999", "-999", "9999", "0.001", "0", "-0.001", "1"};

// The row with value k spelled `text`.
std::array<std::string, kValues> with_value(std::array<std::string, kValues> row, int k, std::string text) {
    row[static_cast<std::size_t>(k)] = std::move(text);
    return row;
}

// A real spelled as written in its shortest form: without the zeros that end its
// decimals, and without its point when none is left.
std::string shortest_real(std::string text) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string lines(const std::vector<std::string>& records, std::string_view line_end = "\r\n") {
    std::string text;
    for (const std::string& record : records) text.append(record).append(line_end);
    return text;
}

// A group of values spelled as written that spans `span` columns from its first character
// to its last: the blanks before the last value make up the width.
std::string group_spanning(std::size_t span, const std::array<std::string, kValues>& row = kRow1) {
    std::string text = joined(row);
    std::size_t last = text.rfind(' ');
    text.insert(last, span - text.size(), ' ');
    return text;
}

struct BlockCase {
    const char* reason;
    std::string bytes;
    int stations;
    bool accept_end_of_file = true;
};

std::vector<BlockCase> hand_picked_cases() {
    std::vector<BlockCase> cases = {
        {"station records as written, CRLF", lines({kStampRecord, station_record(kRow1), station_record(kRow2),
                                                    station_record(kEdges)}),
         3},
        {"station records as written, LF", lines({kStampRecord, station_record(kRow1), station_record(kRow2)}, "\n"),
         2},
        {"the last record without a line end",
         lines({kStampRecord, station_record(kRow1)}) + station_record(kRow2), 2},
        {"two blocks, the second read where the first stopped",
         lines({kStampRecord, station_record(kRow1), kStampRecord, station_record(kEdges), "next"}), 1},
        {"a record one column short", lines({kStampRecord, station_record(kRow1).substr(1), station_record(kRow2)}),
         2},
        {"a record one column long", lines({kStampRecord, " " + station_record(kRow1), station_record(kRow2) + " "}),
         2},
        {"a record with a value after its eight", lines({kStampRecord, station_record(kRow1) + " 7"}), 2},
        {"a whole block on one line", kStampRecord + " " + joined(kRow1) + " " + joined(kRow2) + "  " + joined(kEdges),
         3},
        {"station records as written laid end to end on one line",
         kStampRecord + station_record(kRow1) + station_record(kRow2) + station_record(kEdges) + station_record(kRow1),
         4},
        {"records end to end after the stamp's line, one a column short, one followed by a tab",
         lines({kStampRecord, station_record(kRow1) + station_record(kRow2).substr(1) + station_record(kRow1) + "\t" +
                                  station_record(kRow2) + "," + station_record(kRow1)}),
         5},
        {"records end to end, one with a value that no field writes",
         kStampRecord + station_record(kRow1) + station_record(with_value(kRow2, 2, "1.5")) + station_record(kRow1), 3},
        {"blank records between station records",
         lines({kStampRecord, "", station_record(kRow1), "   ", "\t", station_record(kRow2)}), 2},
        {"leading zeros", lines({kStampRecord, joined({"02.500", "0270.000", "030", "08", "00.150", "065", "01.000", "00"}),
                                 station_record({"02.500", "0270.000", " 030", "08", "00.150", "065", "01.000", "00"})}),
         2},
        {"a leading zero filling a field after a value", lines({kStampRecord, joined(with_value(kRow1, 4, "0283.150")),
                                                                 joined(with_value(kRow1, 7, "0123"))}),
         2},
        {"plus signs", lines({kStampRecord, joined({"+2.500", "+270.000", "+30", "+8", "+0.000", "+0", "+1.000", "+9"}),
                              station_record({"+2.500", "+270.000", "+30", "+8", "+0.000", "+0", "+1.000", "+9"})}),
         2},
        {"negative zeros", lines({kStampRecord, joined(with_value(with_value(kRow1, 1, "-0.000"), 2, "-0")),
                                  station_record(with_value(kRow1, 4, "-0.000")),
                                  station_record(with_value(kRow1, 5, "-0")),
                                  joined({"-0.000", "-0", "-0", "-0", "-0.000", "-0", "-0.000", "-0"})}),
         4},
        {"a half below and above zero", lines({kStampRecord, joined({"-0.500", "0.500", "0", "0", "-0.500", "0", "0.500", "0"}),
                                               station_record({"-0.500", "0.500", "0", "0", "-0.500", "0", "0.500", "0"})}),
         2},
        {"a fraction without its zero, first in a group",
         lines({kStampRecord, joined(with_value(kRow1, 0, ".500")), station_record(with_value(kRow1, 0, ".500"))}), 2},
        {"a fraction without its zero, later in a group",
         lines({kStampRecord, joined(with_value(kRow1, 4, ".500")), joined(with_value(kRow1, 6, "-.500"))}), 2},
        {"reals without fraction digits or point",
         lines({kStampRecord, joined(with_value(with_value(kRow1, 0, "5."), 1, "270")),
                station_record(with_value(kRow1, 6, "5."))}),
         2},
        {"a real ending in its point, then a real of two characters without one",
         lines({kStampRecord, joined(with_value(with_value(kRow1, 0, "5."), 1, "12")),
                joined(with_value(with_value(kRow1, 0, "9999."), 1, "-1"))}),
         2},
        {"integers of five digits", lines({kStampRecord, joined(with_value(kRow1, 2, "12345")),
                                           joined(with_value(kRow1, 7, "-1234"))}),
         2},
        {"integers in full range", kStampRecord + " " + joined(with_value(with_value(kRow1, 3, "2147483647"), 5, "-2147483648")),
         1},
        {"reals of nine characters", lines({kStampRecord, joined(with_value(kRow1, 0, "12345.678")),
                                            joined(with_value(kRow1, 4, "-1234.567"))}),
         2},
        {"reals of four fraction digits", lines({kStampRecord, joined(with_value(kRow1, 1, "0.0005")),
                                                 joined(with_value(kRow1, 1, "9999.9995"))}),
         2},
        {"reals with exponents", lines({kStampRecord, joined(with_value(kRow1, 0, "1.5E2")),
                                        joined(with_value(kRow1, 4, "2.500d+01"))}),
         2},
        {"repeat counts", lines({kStampRecord, "3*1.500 2*7 2*1.000 0", "2* 5.000 8*0", station_record(kRow1)}), 3},
        {"a repeat into the next station", lines({kStampRecord, "2.500 270.000 30 8 283.150 65 10*1", joined(kRow2)}), 3},
        {"commas and nulls", lines({kStampRecord + ",", joined(kRow1, ","), ",," + joined(kRow2, " , "), joined(kRow1)}),
         3},
        {"tabs", lines({kStampRecord, joined(kRow1, "\t"), "\t" + joined(kRow2), joined(kRow1) + "\t",
                        joined(kRow2, " \t ")}),
         4},
        {"a slash inside a block", lines({kStampRecord, station_record(kRow1), "1.000 2.000 /", station_record(kRow2)}),
         3},
        {"a slash right after a group", lines({kStampRecord, joined(kRow1) + "/", station_record(kRow2)}), 2},
        {"a group straddling a record end",
         lines({kStampRecord, "2.500 270.000 30 8", "283.150 65 1013.200 0 " + joined(kRow2)}), 2},
        {"a carriage return alone ends a record", kStampRecord + "\r" + joined(kRow1) + "\n" + joined(kRow2), 1},
        {"the end of the file inside a group", lines({kStampRecord, station_record(kRow1)}) + "1.000 2.000 3", 2},
        {"the end of the file after the stamp", lines({kStampRecord}), 2},
        {"the end of the file inside a group, not accepted", lines({kStampRecord}) + joined(kRow1), 2, false},
        {"a value a real cannot take after a group", lines({kStampRecord, joined(kRow1) + " 1.5x"}), 2},
        {"a value an integer cannot take inside a record as written",
         lines({kStampRecord, station_record(kRow1), station_record(with_value(kRow2, 2, "1.5"))}), 2},
        {"a real beyond the float range", lines({kStampRecord, station_record(kRow1), joined(with_value(kRow2, 4, "1e39"))}),
         2},
        {"a repeat count below 1", lines({kStampRecord, "0*1.000 " + joined(kRow1)}), 2},
    };
    // Lines of one group each, in the spellings the group reads take, after a first such
    // line: runs of them ended in every way a run stops.
    const auto shortest_row = [](std::array<std::string, kValues> row) {
        for (int k : {0, 1, 4, 6}) row[static_cast<std::size_t>(k)] = shortest_real(row[static_cast<std::size_t>(k)]);
        return row;
    };
    const std::vector<std::string> group_lines = {joined(kRow1), joined(shortest_row(kRow2)), joined(kEdges),
                                                  joined(shortest_row(kRow1))};
    const auto after_group_lines = [&](std::vector<std::string> more) {
        std::vector<std::string> records = {kStampRecord};
        records.insert(records.end(), group_lines.begin(), group_lines.end());
        records.insert(records.end(), more.begin(), more.end());
        return records;
    };
    const std::vector<BlockCase> group_line_cases = {
        {"lines of one group each", lines(after_group_lines({joined(kRow2)})), 5},
        {"lines of one group each, LF", lines(after_group_lines({joined(kRow2)}), "\n"), 5},
        {"lines of one group each, LF after the first, CR LF after the rest",
         kStampRecord + "\n" + joined(kRow1) + "\n" + lines(after_group_lines({})).substr(kStampRecord.size() + 2), 5},
        {"lines of one group each, then a line spelled otherwise",
         lines(after_group_lines({joined(with_value(kRow2, 3, "+8")), joined(kRow1)})), 6},
        {"lines of one group each, then a negative zero", lines(after_group_lines({joined(with_value(kRow2, 3, "-0")),
                                                                                 joined(kRow1)})),
         6},
        {"lines of one group each, then a line of two groups",
         lines(after_group_lines({joined(kRow1) + " " + joined(kRow2), joined(kEdges)})), 7},
        {"lines of one group each, then a line of seven values and one of nine",
         lines(after_group_lines({"2.5 270 30 8 283.15 65 1013.2", "0 " + joined(kRow2)})), 6},
        {"lines of one group each, then a short last line", lines(after_group_lines({})) + "2.5 270 30", 5},
        {"lines of one group each, then a short last line, not accepted", lines(after_group_lines({})) + "2.5 270 30", 5,
         false},
        {"lines of one group each, the last without a line end", lines(after_group_lines({})) + joined(kRow2), 5},
        {"lines of one group each, blanks before and after their values",
         lines(after_group_lines({"   " + joined(kRow2) + "  ", "  " + joined(kRow1), joined(kEdges) + " "})), 7},
        {"lines of one group each, then a blank line", lines(after_group_lines({"", joined(kRow2)})), 5},
        {"lines of one group each, then a tab, a comma and a slash after a group",
         lines(after_group_lines({joined(kRow2) + "\t", joined(kRow1) + ",", joined(kEdges) + " /", joined(kRow2)})), 8},
        {"lines of one group each, then a value no target takes",
         lines(after_group_lines({joined(with_value(kRow2, 4, "1.5x")), joined(kRow1)})), 6},
        {"lines of one group each, then a carriage return alone",
         lines(after_group_lines({})) + joined(kRow2) + "\r" + joined(kRow1) + "\n" + joined(kEdges), 6},
        {"lines of one group each, then a station record as written",
         lines(after_group_lines({station_record(kRow2), joined(kRow1)})), 6},
        {"lines of one group each filling the block, then the next block",
         lines(after_group_lines({kStampRecord, joined(kRow2), joined(kRow1), joined(kEdges), joined(kRow1)})), 4},
        {"lines of one group each, a group too wide for the group read",
         lines(after_group_lines({group_spanning(64), joined(kRow1)})), 6},
    };
    cases.insert(cases.end(), group_line_cases.begin(), group_line_cases.end());
    // Groups whose last value ends on either side of the last column that one look at the
    // text takes, with or without more values after them.
    for (std::size_t span : {60U, 61U, 62U, 63U, 64U, 65U, 70U}) {
        cases.push_back({"a group across the window", lines({kStampRecord, group_spanning(span) + " " + joined(kRow2)}), 2});
        cases.push_back({"a group across the window at the end of the file", kStampRecord + "\n" + group_spanning(span), 1});
        cases.push_back({"a group across the window, a long last value",
                         lines({kStampRecord, group_spanning(span, with_value(kRow2, 6, "1234.567")) + "\t2"}), 1});
        cases.push_back({"a group across the window after a group",
                         kStampRecord + " " + joined(kRow2) + " " + group_spanning(span), 2});
    }
    // Characters that differ from a digit, a minus, a point or a blank only in a high bit
    // or in a bit below, inside a real and inside an integer of a group.
    for (char c : {'\xB0', '\xB9', '\xAD', '\xAE', '\xA0', '\x10', '\x1D', '\x0E', '\0', '\xFF'}) {
        cases.push_back({"an odd character inside a real",
                         lines({kStampRecord, joined(with_value(kRow1, 0, std::string("2") + c + "500"))}), 1});
        cases.push_back({"an odd character inside an integer",
                         lines({kStampRecord, joined(with_value(kRow1, 2, std::string("3") + c))}), 1});
    }
    // A block of the most stations, as the program writes it and on one line.
    std::vector<std::string> records = {kStampRecord};
    std::string one_line = kStampRecord;
    for (int s = 0; s < kMaxStations; ++s) {
        std::array<std::string, kValues> row = s % 3 == 0 ? kRow1 : (s % 3 == 1 ? kRow2 : kEdges);
        row[2] = std::to_string(s);
        records.push_back(station_record(row));
        one_line.append(" ").append(joined(row));
    }
    cases.push_back({"the most stations as written", lines(records), kMaxStations});
    cases.push_back({"the most stations on one line", one_line, kMaxStations});
    // Lines of one group each, far more than a reader's window holds: runs that end where the
    // held bytes do, and one of the stations at the block's end spelled otherwise.
    std::vector<std::string> group_records = {kStampRecord};
    for (int s = 0; s < kMaxStations; ++s) {
        std::array<std::string, kValues> row = s % 3 == 0 ? kRow1 : (s % 3 == 1 ? shortest_row(kRow2) : kEdges);
        row[2] = std::to_string(s);
        group_records.push_back(joined(row));
    }
    cases.push_back({"the most stations, a line of one group each", lines(group_records), kMaxStations});
    group_records[kMaxStations - 1] = joined(with_value(kRow1, 0, "2.5000"));
    cases.push_back({"the most stations, a line of one group each, LF, the last but one spelled otherwise",
                     lines(group_records, "\n"), kMaxStations});
    return cases;
}

TEST_P(AsWrittenRead, HandPickedBlocksReadAsValueByValue) {
    tested_groups = set().reads;
    BlockReads reads(block_reads());
    group_counts = {};
    for (const BlockCase& c : hand_picked_cases()) {
        std::string difference = reads.differences(c.bytes, c.stations, c.accept_end_of_file);
        EXPECT_EQ(difference, "") << c.reason << ": \"" << shown(c.bytes) << "\"";
    }
    // The runs of lines of one group each are taken as runs, not line by line.
    EXPECT_GT(group_counts.from_group_lines, std::uint64_t{kValues} * kMaxStations);
}

// ---- Generated texts ---------------------------------------------------------------------

// Value k of a station spelled as the station record writes it.
std::string written_value(int k, std::mt19937_64& rng) {
    auto pick = [&](std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(high - low + 1));
    };
    if (is_integer_value(k)) {
        switch (rng() % 4) {
            case 0: return std::to_string(pick(-9, 99));
            case 1: return std::to_string(pick(-999, 9999));
            case 2: return std::to_string(std::array{0, 9999, -999, 1, -1, 10, -10}[rng() % 7]);
            default: return std::to_string(pick(0, 999));
        }
    }
    std::int64_t thousandths = 0;
    switch (rng() % 4) {
        case 0: thousandths = pick(-9999, 99999); break;
        case 1: thousandths = pick(-999999, 9999999); break;
        case 2: thousandths = std::array<std::int64_t, 7>{0, 9999999, -999999, 1, -1, 1000, -1000}[rng() % 7]; break;
        default: thousandths = pick(0, 400000);
    }
    std::uint64_t magnitude = static_cast<std::uint64_t>(thousandths < 0 ? -thousandths : thousandths);
    std::string fraction = std::to_string(1000 + magnitude % 1000).substr(1);
    return (thousandths < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

// Value k spelled some other way: what the fields never write, separators, repeats, and a
// few texts that no target takes.
std::string other_spelling(int k, std::mt19937_64& rng) {
    static const std::vector<std::string> kReals = {
        "-0.000", "-0.500", "0.500", ".500", "-.500", "5.", "5", "+5.250", "05.250", "-05.250", "00.000",
        "-0", "0", "+0.000", "1.5", "1.25", "283.15", "1.2345", "0.0005", "9999.9995", "-999.9995",
        "12345.678", "-1234.567", "1234.5678", "10000.000", "-1000.000", "1.5E2", "1.500e+01", "1.0d0",
        "1.5-1", "2.5Q1", "3*1.5", "2*", "2*-0.500", "1*0.000", "nan", "INF", "-.0", "0.", ".", "-0.", "12.",
        "9999.", "-999.", "10000.", "-1000.", "12", "123", "-12", "1234", "12345.", "0.5000",
        "1e39", "1..5", "x", "0.000-", "--1.000", "1.000.000"};
    static const std::vector<std::string> kIntegers = {
        "-0", "007", "+5", "-05", "00", "-9999", "12345", "-1234", "99999", "2147483647", "-2147483648",
        "2147483648", "3*7", "2*", "1*0", "1.5", "1e3", "-", "+", "0-1", "9999", "-999", "0"};
    static const std::vector<std::string> kPunctuation = {",", ",,", " , ", "/", "\t", ", ,"};
    switch (rng() % 16) {
        case 0: return kPunctuation[rng() % kPunctuation.size()];
        case 1: return kReals[rng() % kReals.size()];
        default: return is_integer_value(k) ? kIntegers[rng() % kIntegers.size()] : kReals[rng() % kReals.size()];
    }
}

// What parts two values: blanks alone, or any separator.
std::string separator(std::mt19937_64& rng, bool blanks_only, std::string_view line_end, unsigned line_break_percent) {
    if (rng() % 100 < line_break_percent) return std::string(line_end);
    static const char* const kSeparators[] = {" ", " ", " ", "  ", "   ", "\t", " \t ", ",", " ,", ", "};
    return kSeparators[rng() % (blanks_only ? 5 : std::size(kSeparators))];
}

// A text of one to three data blocks of `stations`, in one of several arrangements.
std::string generated_text(int stations, std::mt19937_64& rng) {
    // A carriage return alone hides the rest of the text from the reader: seldom.
    const std::string line_end = rng() % 20 == 0 ? "\r" : (rng() % 2 == 0 ? "\r\n" : "\n");
    const unsigned other_percent = std::array{0U, 0U, 1U, 4U, 20U}[rng() % 5];
    // Values apart with their reals as written, or in their shortest form in one text of four.
    const bool shortest = rng() % 4 == 0;
    // Records as written, one line, broken anywhere, records as written end to end on one line.
    const int arrangement = static_cast<int>(rng() % 4);
    const bool on_one_line = arrangement == 1 || arrangement == 3;
    const unsigned line_break_percent = on_one_line ? 0 : 15;
    const bool blanks_only = rng() % 2 == 0;
    const int blocks = 1 + static_cast<int>(rng() % 3);
    std::string text;
    for (int b = 0; b < blocks; ++b) {
        text += rng() % 2 == 0 ? kStampRecord : "2013 32 1 0 2013 32 2 0";
        text += arrangement == 1 ? " " : arrangement == 3 ? "" : line_end;
        for (int s = 0; s < stations; ++s) {
            std::array<std::string, kValues> row;
            std::array<bool, kValues> shortened{};
            bool as_written = true;
            for (int k = 0; k < kValues; ++k) {
                bool other = rng() % 100 < other_percent;
                row[static_cast<std::size_t>(k)] = other ? other_spelling(k, rng) : written_value(k, rng);
                shortened[static_cast<std::size_t>(k)] = shortest && !other && !is_integer_value(k);
                as_written = as_written && !other;
            }
            if ((arrangement == 0 || arrangement == 3) && (as_written || rng() % 2 == 0)) {
                // A station record, most often as the program writes it.
                std::string record = station_record(row);
                switch (rng() % 12) {
                    case 0: record.erase(0, 1); break;
                    case 1: record = " " + record; break;
                    case 2: record += " "; break;
                    case 3: record[rng() % record.size()] = " -.0123456789+eE*,/\tx"[rng() % 21]; break;
                    default: break;
                }
                text += record;
                if (arrangement == 0) text += line_end;
                continue;
            }
            for (int k = 0; k < kValues; ++k) {
                const std::string& value = row[static_cast<std::size_t>(k)];
                text += shortened[static_cast<std::size_t>(k)] ? shortest_real(value) : value;
                text += separator(rng, blanks_only, line_end, line_break_percent);
            }
            if (!on_one_line && rng() % 2 == 0) text += line_end;
        }
        if (arrangement == 3) text += line_end;
    }
    if (rng() % 3 == 0) {
        // Without the last line end, or with the text cut anywhere.
        if (rng() % 2 == 0) {
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        } else {
            text.resize(rng() % (text.size() + 1));
        }
    }
    if (rng() % 10 == 0) {
        // A few characters changed anywhere.
        for (int n = 1 + static_cast<int>(rng() % 3); n > 0 && !text.empty(); --n) {
            text[rng() % text.size()] = " -.0123456789+*,/\t\r\nx"[rng() % 20];
        }
    }
    return text;
}

TEST_P(AsWrittenRead, GeneratedBlocksReadAsValueByValue) {
    constexpr int kTexts = 20000;
    tested_groups = set().reads;
    std::mt19937_64 rng(20130510);
    BlockReads reads(block_reads());
    group_counts = {};
    int differing_texts = 0;
    for (int n = 0; n < kTexts; ++n) {
        int stations = rng() % 20 == 0 ? 1 + static_cast<int>(rng() % 64) : 1 + static_cast<int>(rng() % 6);
        bool accept_end_of_file = rng() % 4 != 0;
        std::string text = generated_text(stations, rng);
        std::string difference = reads.differences(text, stations, accept_end_of_file);
        if (!difference.empty() && ++differing_texts <= 10) {
            ADD_FAILURE() << "text " << n << " (" << stations << " stations"
                          << (accept_end_of_file ? "" : ", the end of the file not accepted") << "): " << difference
                          << "\n  \"" << shown(text) << "\"";
        }
    }
    EXPECT_EQ(differing_texts, 0);
    // The texts reach every ending and the group reads, often: else they tell little.
    EXPECT_GT(reads.endings.done, kTexts / 4);
    EXPECT_GT(reads.endings.end_of_file, kTexts / 10);
    EXPECT_GT(reads.endings.failure, kTexts / 10);
    EXPECT_GT(group_counts.from_records, std::uint64_t{kValues} * kTexts / 2);
    EXPECT_GT(group_counts.from_record_runs, std::uint64_t{kValues} * kTexts / 20);
    EXPECT_GT(group_counts.from_values, std::uint64_t{kValues} * kTexts / 2);
    EXPECT_GT(group_counts.from_group_lines, std::uint64_t{kValues} * kTexts / 100);
}

// The group read of a vector set alone, without the portable read it falls back on; none
// for the portable set.
as_written::GroupTake group_read_alone(std::string_view set) {
#if defined(KORVALEN_AVX2_COLUMNS)
    if (set == "avx2") return as_written::take_avx2_group<kStation>;
    if (set == "avx512") return as_written::take_avx512_group<kStation>;
#endif
    (void)set;
    return nullptr;
}

// Reals with fewer than three decimals, or without a point, are spelled as the fields write
// them once zeros (and the point) follow: the group reads take such a group whole, in the
// fields of a record and in fields apart, instead of leaving it to be read value by value.
TEST_P(AsWrittenRead, RealsShortOfThreeDecimalsAreTakenByGroups) {
    struct Row {
        std::array<std::string, kValues> text;
        std::array<std::string, kValues> written;
    };
    const Row kRows[] = {
        {{"2.500", "270.000", "30", "8", "9999.", "65", "1013.250", "0"},
         {"2.500", "270.000", "30", "8", "9999.000", "65", "1013.250", "0"}},
        {{"9999.", "9999.", "9999", "9999", "9999.", "9999", "9999.", "9999"},
         {"9999.000", "9999.000", "9999", "9999", "9999.000", "9999", "9999.000", "9999"}},
        {{"5.", "0.250", "-1", "0", "-999.", "100", "0.", "-999"},
         {"5.000", "0.250", "-1", "0", "-999.000", "100", "0.000", "-999"}},
        {{"2.5", "270", "283", "169", "283.15", "3", "9999", "0"},
         {"2.500", "270.000", "283", "169", "283.150", "3", "9999.000", "0"}},
        {{"16.381", "89.7", "327", "6", "289.129", "12", "958.213", "0"},
         {"16.381", "89.700", "327", "6", "289.129", "12", "958.213", "0"}},
        {{"-999.99", "9999.9", "-99", "1", "-999", "-999", "0", "9999"},
         {"-999.990", "9999.900", "-99", "1", "-999.000", "-999", "0.000", "9999"}},
        {{"3.07", "-0.5", "0", "0", "22.21", "0", "-1", "0"},
         {"3.070", "-0.500", "0", "0", "22.210", "0", "-1.000", "0"}},
    };
    const as_written::GroupTake alone = group_read_alone(set().name);
    ASSERT_EQ(alone == nullptr, std::string_view(set().name) == "portable") << "each vector set has a group read";
    for (const auto& [row, written] : kRows) {
        for (bool as_record : {false, true}) {
            auto tables = std::make_unique<StationRecords>();
            std::vector<FreeTarget> targets;
            add_station_targets(targets, *tables, 0).group_is_record = as_record;
            RecordReader in = RecordReader::over_bytes(joined(row) + "\r\n");
            std::string_view record;
            ASSERT_TRUE(in.next_record(record));
            const char* text = record.data();
            const std::size_t taken = set().reads.take_values(text, record.data() + record.size(), targets);
            EXPECT_EQ(taken, std::size_t{kValues}) << "\"" << joined(row) << "\"";
            EXPECT_EQ(text, record.data() + record.size());
            EXPECT_EQ(tables->first_records(1), station_record(written) + "\r\n");
            // A vector set's group read takes the group itself, not the read it falls back on.
            unsigned length = 0;
            if (alone != nullptr) {
                EXPECT_TRUE(alone(record.data(), record.data() + record.size(), targets.data(), length))
                    << "\"" << joined(row) << "\"";
            }
        }
    }
}

// The vector sets, each held to the portable set, the table's last.
class VectorSet : public AsWrittenRead {};

INSTANTIATE_TEST_SUITE_P(VectorSets, VectorSet, ::testing::Range<std::size_t>(0, kReadSets<kStation>.size() - 1),
                         set_name);

// A vector set's group read and the portable one take exactly the same groups, with the
// same length and the same columns, in the fields of a record and in fields apart: groups
// of values picked from spellings on either side of what the fields take (decimals short of
// three or past it, no point, a sign, leading zeros, a negative zero, values one column too
// long for their words, two points), parted by runs of blanks.
TEST_P(VectorSet, GroupReadTakesTheSameGroupsAsThePortableRead) {
    static const std::vector<std::string> kReals = {
        "2.5", "89.7", "3.07", "22.21", "16.381", "9999", "283", "0", "5", "-1", "-999", "-9999", "99999",
        "9999.9", "9999.99", "9999.999", "-999.99", "-999.9", "-999.999", "-1000", "10000", "10000.",
        "12345.6", "1234.56", "-1234.5", "1234.5", "0.5", "-0.5", "0.05", ".5", "-.5", "5.", "0.", ".",
        "-0", "-0.0", "-0.00", "-0.000", "-0.", "+5", "+2.5", "05", "05.5", "00", "1.2345", "0.0005",
        "1.2.3", "12.5.", "1e5", "-", "9999.0", "1234", "-123", "-12.5"};
    static const std::vector<std::string> kIntegers = {"169", "3", "0", "-5", "9999", "-999", "12345", "-1234",
                                                       "-0", "007", "+5", "2.5", "283."};
    const as_written::GroupTake vector = group_read_alone(set().name);
    ASSERT_NE(vector, nullptr);
    std::mt19937_64 rng(8);
    auto pick_digits = [&](std::size_t count) {
        std::string digits;
        for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + rng() % 10);
        return digits;
    };
    int taken = 0;
    int left = 0;
    int differing = 0;
    for (int n = 0; n < 200000; ++n) {
        // Half the groups are spelled as the fields take them but for a few values.
        const bool mostly_taken = rng() % 2 == 0;
        std::string text;
        for (int k = 0; k < kValues; ++k) {
            if (k > 0) text.append(rng() % 4 == 0 ? 2 + rng() % 2 : 1, ' ');
            const std::vector<std::string>& spellings = is_integer_value(k) ? kIntegers : kReals;
            if (mostly_taken ? rng() % 16 == 0 : rng() % 2 == 0) {
                text += spellings[rng() % spellings.size()];
            } else if (mostly_taken) {
                text += is_integer_value(k) ? written_value(k, rng) : shortest_real(written_value(k, rng));
            } else if (is_integer_value(k)) {
                text += std::to_string(static_cast<int>(rng() % 20000) - 10000);
            } else {
                // A whole part of up to five digits, and 0 to 4 decimals or no point.
                const std::size_t decimals = rng() % 6;
                if (rng() % 3 == 0) text += '-';
                text += std::to_string(rng() % 100000 / (1 + rng() % 1000));
                if (decimals < 5) text.append(".").append(pick_digits(decimals));
            }
        }
        text += rng() % 4 == 0 ? " 7" : "";
        RecordReader in = RecordReader::over_bytes(text + "\r\n");
        std::string_view record;
        ASSERT_TRUE(in.next_record(record));
        for (bool as_record : {false, true}) {
            auto portable_tables = std::make_unique<StationRecords>(marked_tables());
            auto vector_tables = std::make_unique<StationRecords>(marked_tables());
            std::vector<FreeTarget> portable_targets;
            std::vector<FreeTarget> vector_targets;
            add_station_targets(portable_targets, *portable_tables, 0).group_is_record = as_record;
            add_station_targets(vector_targets, *vector_tables, 0).group_is_record = as_record;
            unsigned portable_length = 0;
            unsigned vector_length = 0;
            const char* end = record.data() + record.size();
            const bool by_portable =
                as_written::take_portable_group<kStation>(record.data(), end, portable_targets.data(), portable_length);
            const bool by_vector = vector(record.data(), end, vector_targets.data(), vector_length);
            (by_portable ? taken : left) += 1;
            if ((by_portable != by_vector || portable_length != vector_length ||
                 portable_tables->first_records(1) != vector_tables->first_records(1)) &&
                ++differing <= 10) {
                ADD_FAILURE() << "\"" << text << "\"" << (as_record ? " into a record" : " into fields apart")
                              << ": portable " << (by_portable ? "takes" : "leaves") << " it, length "
                              << portable_length << ", \"" << shown(portable_tables->first_records(1)) << "\"; "
                              << set().name << " " << (by_vector ? "takes" : "leaves") << " it, length "
                              << vector_length << ", \"" << shown(vector_tables->first_records(1)) << "\"";
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // Both outcomes come often: else the comparison tells little.
    EXPECT_GT(taken, 20000);
    EXPECT_GT(left, 20000);
}

// ---- The record checks ----------------------------------------------------------------

// The targets `take_record` and `take_record_run` of `groups` fill from one station record,
// `record` (its length as written) and, for a run, the line it ends with a carriage return
// and a line feed: the checks read a little before and past the record, as a reader lets them.
struct RecordTakes {
    std::size_t alone = 0;
    std::size_t in_run = 0;
    bool operator==(const RecordTakes&) const = default;
};

RecordTakes record_takes(const AsWrittenReads& groups, std::string_view record, std::string_view line_end) {
    static const std::unique_ptr<StationRecords> tables = std::make_unique<StationRecords>();
    static const std::vector<FreeTarget> targets = [] {
        std::vector<FreeTarget> station;
        FreeTarget& first = add_station_targets(station, *tables, 0);
        first.group_is_record = true;
        first.records_in_row = 1;
        return station;
    }();
    const std::string before(RecordReader::kReadableBeforeRecord, '\n');
    const std::string text = before + std::string(record) + std::string(line_end) + " 9999.999" + std::string(80, '-');
    const std::string_view at(text.data() + before.size(), record.size());
    RecordTakes takes;
    takes.alone = groups.take_record(at, targets);
    std::size_t bytes = 0;
    takes.in_run = groups.take_record_run(std::string_view(at.data(), record.size() + 2), targets, bytes, false);
    return takes;
}

// A vector set's record check and the portable one take exactly the same records, alone and
// as lines of a run: every character in every column of a few records as written and of
// their line ends, and every whole part of blanks, minus signs, points and digits in each
// field, with a fraction of zeros and one of other digits, where the order rules of a whole
// part apply.
TEST_P(VectorSet, RecordCheckTakesTheSameRecordsAsThePortableCheck) {
    const AsWrittenReads& portable = kReadSets<kStation>.back().reads;
    const AsWrittenReads& vector = set().reads;
    int taken = 0;
    int left = 0;
    int differing = 0;
    auto compare = [&](const std::string& record, std::string_view line_end) {
        const RecordTakes expected = record_takes(portable, record, line_end);
        const RecordTakes found = record_takes(vector, record, line_end);
        (expected.in_run != 0 ? taken : left) += 1;
        if (!(found == expected) && ++differing <= 10) {
            ADD_FAILURE() << "\"" << shown(record) << shown(line_end) << "\": portable takes " << expected.alone
                          << " alone, " << expected.in_run << " in a run; vector " << found.alone << ", "
                          << found.in_run;
        }
    };
    const std::array<std::string, kValues> kHalves = {"-0.500", "0.500", "0", "0", "-0.500", "-1", "0.500", "-9"};
    for (const auto& row : {kRow1, kRow2, kEdges, kHalves}) {
        const std::string line = station_record(row) + "\r\n";
        for (std::size_t column = 0; column < line.size(); ++column) {
            for (int c = 0; c < 256; ++c) {
                std::string changed = line;
                changed[column] = static_cast<char>(c);
                compare(changed.substr(0, line.size() - 2), std::string_view(changed).substr(line.size() - 2));
            }
        }
    }
    const std::string kCharacters = " -.0123456789";
    for (int k = 0; k < kValues; ++k) {
        const std::size_t whole_at = offset_of(kStation, static_cast<std::size_t>(k));
        for (const char* fraction : {"000", "050"}) {
            std::array<std::string, kValues> row = kRow1;
            if (!is_integer_value(k)) row[static_cast<std::size_t>(k)] = std::string("0.") + fraction;
            std::string record = station_record(row);
            for (std::size_t n = 0; n < 13 * 13 * 13 * 13; ++n) {
                for (std::size_t i = 0, rest = n; i < 4; ++i, rest /= 13) record[whole_at + i] = kCharacters[rest % 13];
                compare(record, "\r\n");
            }
            if (is_integer_value(k)) break;
        }
    }
    EXPECT_EQ(differing, 0);
    // Both outcomes come often: else the comparison tells little.
    EXPECT_GT(taken, 10000);
    EXPECT_GT(left, 10000);
}

// A run of records as written fills the groups whose records its first group says lie in a
// row, and no more: where the records of the targets lie apart, each group takes its own.
TEST_P(AsWrittenRead, ARunOfRecordsFillsTheGroupsInARowAlone) {
    std::string held;
    for (const auto& row : {kRow1, kRow2, kEdges, kRow1}) held += station_record(row) + "\r\n";
    const std::string text = std::string(RecordReader::kReadableBeforeRecord, '\n') + held + std::string(80, ' ');
    const std::string_view lines(text.data() + RecordReader::kReadableBeforeRecord, held.size());
    struct Case {
        std::vector<std::size_t> stations;  // of the groups of targets, in order
        std::vector<std::uint16_t> in_row;  // records_in_row of each group
        std::size_t taken;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {4, 3, 2, 1}, 4},
        {{0, 1, 2, 3}, {2, 1, 2, 1}, 2},
        {{0, 2, 4, 6}, {1, 1, 1, 1}, 1},
        {{0, 1, 2, 3}, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        const StationRecords& marked = marked_tables();
        auto tables = std::make_unique<StationRecords>(marked);
        std::vector<FreeTarget> targets;
        for (std::size_t g = 0; g < c.stations.size(); ++g) {
            FreeTarget& first = add_station_targets(targets, *tables, c.stations[g]);
            first.group_is_record = true;
            first.records_in_row = c.in_row[g];
        }
        std::size_t bytes = 0;
        const std::size_t taken = set().reads.take_record_run(lines, targets, bytes, false);
        EXPECT_EQ(taken, c.taken) << "case " << (&c - cases);
        EXPECT_EQ(bytes, c.taken * StationRecords::kRecordSize);
        EXPECT_EQ(tables->first_records(c.taken), lines.substr(0, bytes));
        // The stations past the run keep their texts.
        for (std::size_t s = c.taken; s < 8; ++s) {
            EXPECT_EQ(std::string_view(tables->value(0, s), 8), std::string_view(marked.value(0, s), 8))
                << "station " << s + 1;
        }
    }
}

// ---- Columns kept --------------------------------------------------------------------------

struct SpellingCase {
    std::string text;
    std::string columns;  // of the field it is read into
};

// The tables after one block of one station is read from `bytes` the given way, by groups
// with `groups`, or by a DataBlockReader with `block_reads`.
std::unique_ptr<StationRecords> read_one_station(std::string_view bytes, Way way, const AsWrittenReads& groups,
                                                 const AsWrittenReads& block_reads) {
    auto tables = std::make_unique<StationRecords>();
    PeriodStamp stamp;
    RecordReader in = RecordReader::over_bytes(bytes);
    if (way == Way::data_block_reader) {
        DataBlockReader reader(*tables, block_reads);
        EXPECT_TRUE(reader.read(in, 1, stamp));
        return tables;
    }
    std::vector<FreeTarget> targets = {stamp.begin_year, stamp.begin_day, stamp.begin_hour, stamp.begin_second,
                                       stamp.end_year,   stamp.end_day,   stamp.end_hour,   stamp.end_second};
    add_station_targets(targets, *tables, 0);
    FreeFormatReader reader = way == Way::by_groups ? FreeFormatReader(groups) : FreeFormatReader();
    EXPECT_EQ(reader.read(in, targets, false), FreeReadOutcome::done);
    return tables;
}

// Each spelling, read where a group starts, inside a group, and in a station record as
// written where it fits its field, leaves the columns that the field writes for its value.
TEST_P(AsWrittenRead, ValuesLeaveTheColumnsTheirFieldWrites) {
    const SpellingCase reals[] = {
        {"2.500", "   2.500"},    {"0.000", "   0.000"},     {"-0.000", "   0.000"},   {"-0.500", "  -0.500"},
        {"0.500", "   0.500"},    {".500", "   0.500"},      {"-.500", "  -0.500"},     {"5.", "   5.000"},
        {"5", "   5.000"},        {"+5.250", "   5.250"},    {"05.250", "   5.250"},   {"9999.999", "9999.999"},
        {"-999.999", "-999.999"}, {"-1000.000", "********"}, {"12345.678", "********"}, {"0.0005", "   0.001"},
        {"1.5E2", " 150.000"},    {"-0", "   0.000"},       {"12", "  12.000"},    {"123", " 123.000"},
        {"9999.", "9999.000"},    {"-999.", "-999.000"},     {"-0.", "   0.000"},   {"10000.", "********"},
        {"0.", "   0.000"},        {"283.15", " 283.150"},    {"5.5", "   5.500"},   {"-0.5", "  -0.500"},
        {"-999.9", "-999.900"},  {"9999.99", "9999.990"},  {"0.05", "   0.050"},   {"-0.00", "   0.000"},
        {"-0.0", "   0.000"},    {"12345.6", "********"},  {"-1000.5", "********"}, {".25", "   0.250"},
        {"05.5", "   5.500"},     {"9999.9", "9999.900"},  {"-999.99", "-999.990"}, {"9999", "9999.000"},
        {"-999", "-999.000"},    {"-9999", "********"},   {"10000", "********"},  {"+9999", "9999.000"},
        {"00", "   0.000"},      {"3.07", "   3.070"},    {"-0.05", "  -0.050"},
    };
    const SpellingCase integers[] = {
        {"30", "  30"},   {"0", "   0"},    {"-0", "   0"},     {"007", "   7"},   {"+5", "   5"},
        {"9999", "9999"}, {"-999", "-999"}, {"-1000", "****"}, {"12345", "****"},
    };
    auto check = [](const SpellingCase& c, int k) {
        for (bool as_record : {false, true}) {
            if (as_record && c.text.size() > width_of(k)) continue;
            std::array<std::string, kValues> row = with_value(kRow1, k, c.text);
            std::string bytes = lines({kStampRecord, as_record ? station_record(row) : joined(row)});
            for (Way way : {Way::value_by_value, Way::by_groups, Way::data_block_reader}) {
                std::unique_ptr<StationRecords> tables = read_one_station(bytes, way, set().reads, block_reads());
                EXPECT_EQ(text_of(*tables, 0, k), c.columns) << "\"" << shown(bytes) << "\" read " << name_of(way);
            }
        }
    };
    for (const SpellingCase& c : reals) {
        for (int k : {0, 1, 4, 6}) check(c, k);
    }
    for (const SpellingCase& c : integers) {
        for (int k : {2, 3, 5, 7}) check(c, k);
    }
}

}  // namespace
}  // namespace korvalen::testing
