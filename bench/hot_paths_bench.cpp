// The program's hot paths one at a time: writing a station record, reading a data block,
// formatting a real field, and looking for a repeated station ID among 10000 stations.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "header/duplicate_ids.h"
#include "header/surf_records.h"
#include "header/surf_types.h"
#include "textio/general_value_text.h"
#include "textio/number_format.h"
#include "textio/record_reader.h"
#include "textio/record_writer.h"
#include "textio/as_written/read_sets.h"

namespace {

using namespace korvalen;

constexpr std::size_t kStationRecordBytes = 56 + 2;  // with its carriage return and line feed
constexpr int kBlockStations = 500;

// Station values in the ranges of real observations, about 2 in 100 of them missing (9999).
struct StationSample {
    float speed, direction;
    std::int32_t ceiling, cover;
    float temperature;
    std::int32_t humidity;
    float pressure;
    std::int32_t precipitation;
};

std::vector<StationSample> station_samples(std::size_t count) {
    std::mt19937 random(20130510);
    auto real = [&](float low, float high) {
        if (random() % 50 == 0) return 9999.0F;
        return std::round(std::uniform_real_distribution<float>(low, high)(random) * 1000.0F) / 1000.0F;
    };
    auto integer = [&](std::int32_t low, std::int32_t high) {
        if (random() % 50 == 0) return 9999;
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    std::vector<StationSample> samples(count);
    for (StationSample& s : samples) {
        s = {real(0, 30), real(0, 360), integer(0, 999), integer(0, 10), real(240, 320), integer(0, 100),
             real(950, 1050), integer(0, 45)};
    }
    return samples;
}

// The station records of one block of 500 stations, written as the merge writes them.
void BM_WriteStationRecord(benchmark::State& state) {
    const std::vector<StationSample> samples = station_samples(kBlockStations);
    auto tables = std::make_unique<StationRecords>();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const StationSample& s = samples[i];
        format_real_field(s.speed, 8, 3, tables->value(0, i));
        format_real_field(s.direction, 8, 3, tables->value(1, i));
        format_integer_field(s.ceiling, 4, tables->value(2, i));
        format_integer_field(s.cover, 4, tables->value(3, i));
        format_real_field(s.temperature, 8, 3, tables->value(4, i));
        format_integer_field(s.humidity, 4, tables->value(5, i));
        format_real_field(s.pressure, 8, 3, tables->value(6, i));
        format_integer_field(s.precipitation, 4, tables->value(7, i));
    }
    WriteOrder order;
    RecordWriter out("/dev/null", "benchmark output", &order);
    for (auto _ : state) write_station_records(out, *tables, kBlockStations);
    out.close();
    state.SetItemsProcessed(state.iterations() * kBlockStations);
    state.SetBytesProcessed(state.iterations() * kBlockStations * static_cast<std::int64_t>(kStationRecordBytes));
}
BENCHMARK(BM_WriteStationRecord);

// How a generated data block spells its station values.
enum class Spelling {
    station_records,  // a station record per line, as the program writes it
    station_lines,    // a line per station, values in their shortest written form
    block_line,       // the same values, the whole block on one line
    otherwise,        // a line per station, reals with two decimals
    listed,           // a line per station as a list-directed writer puts it: `      2.50000000`
    exponent,         // a line per station, reals with an exponent: `2.500000E+00`
    shortest,         // a line per station, reals without the zeros that end their decimals: `2.5 270`
    listed_block,     // list-directed, the whole block on one line
    exponent_block,   // exponents, the whole block on one line
};

// Whether the block is written on one line.
bool on_one_line(Spelling spelling) {
    return spelling == Spelling::block_line || spelling == Spelling::listed_block ||
           spelling == Spelling::exponent_block;
}

// How each station's values are spelled.
Spelling value_spelling(Spelling spelling) {
    if (spelling == Spelling::listed_block) return Spelling::listed;
    if (spelling == Spelling::exponent_block) return Spelling::exponent;
    return spelling;
}

const char* spelling_name(Spelling spelling) {
    switch (spelling) {
        case Spelling::station_records: return "station records";
        case Spelling::station_lines: return "line per station";
        case Spelling::block_line: return "block on one line";
        case Spelling::otherwise: return "two decimals, line per station";
        case Spelling::listed: return "list-directed, line per station";
        case Spelling::exponent: return "exponents, line per station";
        case Spelling::shortest: return "shortest, line per station";
        case Spelling::listed_block: return "list-directed, block on one line";
        case Spelling::exponent_block: return "exponents, block on one line";
    }
    return "";
}

// A real with three decimals, without the zeros that end them, and without its point when
// none is left.
std::string shortest_real(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    std::string spelled = text;
    while (spelled.back() == '0') spelled.pop_back();
    if (spelled.back() == '.') spelled.pop_back();
    return spelled;
}

std::string station_text(const StationSample& s, Spelling spelling) {
    if (spelling == Spelling::shortest) {
        std::string line;
        for (const std::string& value :
             {shortest_real(s.speed), shortest_real(s.direction), std::to_string(s.ceiling), std::to_string(s.cover),
              shortest_real(s.temperature), std::to_string(s.humidity), shortest_real(s.pressure),
              std::to_string(s.precipitation)}) {
            line.append(" ").append(value);
        }
        return line;
    }
    const char* format = spelling == Spelling::station_records ? " %8.3f %8.3f %4d %4d %8.3f %4d %8.3f %4d"
                         : spelling == Spelling::otherwise     ? " %.2f %.2f %d %d %.2f %d %.2f %d"
                         : spelling == Spelling::listed   ? "%#17.9g%#17.9g%12d%12d%#17.9g%12d%#17.9g%12d"
                         : spelling == Spelling::exponent ? " %.6E %.6E %d %d %.6E %d %.6E %d"
                                                          : " %.3f %.3f %d %d %.3f %d %.3f %d";
    char text[128];
    std::snprintf(text, sizeof text, format, static_cast<double>(s.speed), static_cast<double>(s.direction),
                  s.ceiling, s.cover, static_cast<double>(s.temperature), s.humidity,
                  static_cast<double>(s.pressure), s.precipitation);
    return text;
}

// `blocks` data blocks of 500 stations.
std::string data_blocks(int blocks, Spelling spelling) {
    const std::vector<StationSample> samples = station_samples(kBlockStations);
    std::string text;
    for (int block = 0; block < blocks; ++block) {
        int hour = block % 24;
        text += " 2013 360 " + std::to_string(hour) + " 0 2013 360 " + std::to_string(hour + 1) + " 0";
        for (const StationSample& s : samples) {
            if (!on_one_line(spelling)) text += "\r\n";
            text += station_text(s, value_spelling(spelling));
        }
        text += "\r\n";
    }
    return text;
}

// The places in the table of the read sets this machine runs.
std::vector<std::int64_t> read_sets_run() {
    std::vector<std::int64_t> places;
    for (std::size_t i = 0; i < kReadSets<kStationRecord>.size(); ++i) {
        if (kReadSets<kStationRecord>[i].runs_here()) places.push_back(static_cast<std::int64_t>(i));
    }
    return places;
}

// Data blocks read in each spelling with each read set this machine runs: the text held
// whole (BM_ReadDataBlock), or read as the merge reads an input's (BM_ReadDataBlockAsMerged),
// taken in blocks into a window as a file's is and its records left held where they can be,
// so that the reader's refills and the pieces of a long line count.
void read_data_blocks(benchmark::State& state, bool as_merged) {
    constexpr int kBlocks = 64;
    const auto spelling = static_cast<Spelling>(state.range(0));
    const ReadSet& set = kReadSets<kStationRecord>[static_cast<std::size_t>(state.range(1))];
    const std::string text = data_blocks(kBlocks, spelling);
    auto tables = std::make_unique<StationRecords>();
    DataBlockReader blocks(*tables, set.reads);
    PeriodStamp stamp;
    const auto reader = [&] {
        return as_merged ? RecordReader::over_bytes_in_window(text, RecordReader::kWindowSize)
                         : RecordReader::over_bytes(text);
    };
    RecordReader in = reader();
    int left = kBlocks;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            in = reader();
            left = kBlocks;
            state.ResumeTiming();
        }
        if (!(as_merged ? blocks.read_to_copy(in, kBlockStations, stamp) : blocks.read(in, kBlockStations, stamp))) {
            state.SkipWithError("a data block did not read");
        }
        --left;
        benchmark::DoNotOptimize(tables->records);
    }
    state.SetLabel(std::string(set.name) + ", " + spelling_name(spelling));
    state.SetItemsProcessed(state.iterations() * kBlockStations);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() / kBlocks));
}

void BM_ReadDataBlock(benchmark::State& state) { read_data_blocks(state, false); }
BENCHMARK(BM_ReadDataBlock)->ArgsProduct({benchmark::CreateDenseRange(0, 8, 1), read_sets_run()});

void BM_ReadDataBlockAsMerged(benchmark::State& state) { read_data_blocks(state, true); }
BENCHMARK(BM_ReadDataBlockAsMerged)->ArgsProduct({benchmark::CreateDenseRange(0, 8, 1), read_sets_run()});

void BM_FormatRealField(benchmark::State& state) {
    std::vector<float> values;
    for (const StationSample& s : station_samples(1024)) {
        values.insert(values.end(), {s.speed, s.direction, s.temperature, s.pressure});
    }
    char field[8];
    std::size_t next = 0;
    for (auto _ : state) {
        format_real_field(values[next], 8, 3, field);
        benchmark::DoNotOptimize(field);
        next = next + 1 == values.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatRealField);

// 20 inputs of 500 stations, all IDs distinct, so the whole table is searched. The IDs are
// ascending as in the generated inputs (range 0) or shuffled (range 1).
void BM_FindDuplicateStation(benchmark::State& state) {
    auto ids = std::make_unique<StationIdTable>();
    std::vector<std::int32_t> all(static_cast<std::size_t>(kMaxFiles * kMaxStations));
    std::iota(all.begin(), all.end(), 100001);
    if (state.range(0) != 0) std::shuffle(all.begin(), all.end(), std::mt19937(7));
    std::array<InputHeader, kMaxFiles> headers{};
    for (int input = 0; input < kMaxFiles; ++input) {
        headers[static_cast<std::size_t>(input)].station_count = kMaxStations;
        for (int position = 0; position < kMaxStations; ++position) {
            ids->at(input, position) = all[static_cast<std::size_t>(input * kMaxStations + position)];
        }
    }
    for (auto _ : state) {
        auto found = find_duplicate_station(*ids, headers);
        if (found) state.SkipWithError("distinct IDs reported as a duplicate");
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(state.range(0) != 0 ? "shuffled IDs" : "ascending IDs");
    state.SetItemsProcessed(state.iterations() * kMaxFiles * kMaxStations);
}
BENCHMARK(BM_FindDuplicateStation)->Arg(0)->Arg(1);

// Real value texts converted by the general rules, 1000 station values spelled one way: three
// decimals (range 0), nine significant digits as list-directed writers give them (1), an
// exponent with seven digits (2) and with nine (3), and seventeen digits (4).
void BM_ConvertRealText(benchmark::State& state) {
    static const char* const kNames[] = {"283.150", "283.149994", "2.831500E+02", "2.83149994E+02",
                                         "2.8314999389648438e+02"};
    const auto spelling = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> texts;
    for (const StationSample& s : station_samples(250)) {
        for (float value : {s.speed, s.direction, s.temperature, s.pressure}) {
            const double v = value;
            char text[64];
            const int whole_digits = v >= 1 ? 1 + static_cast<int>(std::floor(std::log10(v))) : 1;
            switch (spelling) {
                case 0: std::snprintf(text, sizeof text, "%.3f", v); break;
                case 1: std::snprintf(text, sizeof text, "%.*f", 9 - whole_digits, v); break;
                case 2: std::snprintf(text, sizeof text, "%.6E", v); break;
                case 3: std::snprintf(text, sizeof text, "%.8E", v); break;
                default: std::snprintf(text, sizeof text, "%.16e", v);
            }
            texts.emplace_back(text);
        }
    }
    std::size_t next = 0;
    for (auto _ : state) {
        float value = 0.0F;
        if (parse_real_text(texts[next], value) != ValueTextResult::ok) state.SkipWithError("a real did not read");
        benchmark::DoNotOptimize(value);
        next = next + 1 == texts.size() ? 0 : next + 1;
    }
    state.SetLabel(kNames[spelling]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertRealText)->DenseRange(0, 4);

}  // namespace

BENCHMARK_MAIN();
