// Fuzz target: the free-format reader on arbitrary bytes. The first three bytes choose the
// target list (its length, up to that of a data block of 500 stations, and the kinds of its
// targets), whether the targets hold numbers or the columns of the fields they are written
// to, and whether the read accepts the end of the file; the rest are the records, read with
// that list again and again until the stream ends or a read fails. Column targets in the
// data block's order are read by a reader with the station record's group reads, as data
// blocks are. Every read is compared with a plain restatement of the reading rules: how it
// ends (done, end of file, or a failure with its exit status) and every target, a number
// against the model's value and columns against what the field writes for that value. A
// RunFailure is an expected ending; any other exception, a difference or a sanitizer report
// is a finding.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "base/run_failure.h"
#include "free_format_model.h"
#include "fuzz_check.h"
#include "record_split.h"
#include "textio/record_layout.h"
#include "textio/free_format.h"
#include "textio/number_format.h"
#include "textio/as_written/read_sets.h"

namespace korvalen {
namespace {

constexpr std::size_t kHeaderBytes = 3;
constexpr std::size_t kMostTargets = 8 + 8 * 500;
constexpr RecordLayout kStationRecord = layout("1X,F8.3,1X,F8.3,1X,I4,1X,I4,1X,F8.3,1X,I4,1X,F8.3,1X,I4");
constexpr std::size_t kMostColumns = 18;

// The kind of target i: the data block's order (a stamp of eight integers, then stations of
// real, real, integer, integer, real, integer, real, integer), all integers, all reals, or a
// pattern of eight taken from the bits of `pattern`.
bool is_integer(std::size_t i, unsigned mode, std::uint8_t pattern) {
    constexpr std::uint8_t kStationKinds = 0b10101100;  // bit i set: value i+1 is an integer
    switch (mode) {
        case 0: return i < 8 || ((kStationKinds >> (i % 8)) & 1);
        case 1: return true;
        case 2: return false;
        default: return (pattern >> (i % 8)) & 1;
    }
}

// The field that column target i is written to, or none for a target that holds a number.
// In the data block's order the stamp holds numbers and the stations the columns of the
// station record's fields, which its group reads take; all integers or all reals take
// fields of one of a few widths, chosen by `pattern`.
std::optional<LayoutStep> field_of(std::size_t i, bool integer, unsigned mode, std::uint8_t pattern) {
    LayoutStep field;
    field.op = integer ? LayoutOp::integer : LayoutOp::real;
    if (mode == 0) {
        if (i < 8) return std::nullopt;
        field.width = integer ? 4 : 8;
        field.decimals = integer ? 0 : 3;
        return field;
    }
    constexpr std::uint16_t kIntegerWidths[] = {4, 1, 6, 11};
    constexpr std::uint16_t kRealWidths[] = {8, 10, 5, 18};
    constexpr std::uint8_t kRealDecimals[] = {3, 5, 1, 8};
    const unsigned variant = (pattern >> 1) & 3;
    field.width = integer ? kIntegerWidths[variant] : kRealWidths[variant];
    field.decimals = integer ? 0 : kRealDecimals[variant];
    return field;
}

// The columns that `field` writes for the model's value of the target.
std::array<char, kMostColumns> written_columns(const LayoutStep& field, const fuzz_model::Target& target) {
    std::array<char, kMostColumns> columns{};
    if (target.integer) {
        format_integer_field(target.integer_value, field.width, columns.data());
    } else {
        format_real_field(target.real_value, field.width, field.decimals, columns.data());
    }
    return columns;
}

// One read by the program's reader, told as the model tells it.
fuzz_model::Outcome program_read(FreeFormatReader& reader, RecordReader& in,
                                 const std::vector<FreeTarget>& targets, bool accept_end_of_file) {
    try {
        if (reader.read(in, targets, accept_end_of_file) == FreeReadOutcome::done) {
            return {fuzz_model::Ending::done};
        }
        FUZZ_CHECK(accept_end_of_file);
        return {fuzz_model::Ending::end_of_file};
    } catch (const RunFailure& failure) {
        if (failure.kind() == FailureKind::early_end_of_file) {
            FUZZ_CHECK(!accept_end_of_file);
            FUZZ_CHECK(failure.exit_status() == 12);
            return {fuzz_model::Ending::end_of_file};
        }
        FUZZ_CHECK(failure.kind() == FailureKind::free_format_value_error);
        return {fuzz_model::Ending::value_error, failure.exit_status()};
    }
}

}  // namespace
}  // namespace korvalen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvalen;
    if (size < kHeaderBytes) return 0;
    const bool accept_end_of_file = (data[0] & 1) != 0;
    const unsigned mode = (data[0] >> 1) & 3;
    const std::size_t count = (static_cast<std::size_t>(data[1]) | (data[0] >> 3) << 8) % (kMostTargets + 1);
    const std::uint8_t pattern = data[2];
    // Modes 0 to 2 do not choose kinds by the pattern: its lowest bit makes targets columns.
    const bool columns = mode != 3 && (pattern & 1) != 0;

    // Both start from the same values, distinct per target, so a target left unchanged shows.
    std::vector<std::int32_t> integers(count);
    std::vector<float> reals(count);
    std::vector<std::optional<LayoutStep>> fields(count);
    std::vector<std::array<char, kMostColumns>> texts(count);
    std::vector<FreeTarget> targets;
    std::vector<fuzz_model::Target> expected(count);
    for (std::size_t i = 0; i < count; ++i) {
        integers[i] = expected[i].integer_value = static_cast<std::int32_t>(1000 + i);
        reals[i] = expected[i].real_value = static_cast<float>(i) + 0.5F;
        expected[i].integer = is_integer(i, mode, pattern);
        if (columns) fields[i] = field_of(i, expected[i].integer, mode, pattern);
        if (fields[i]) {
            texts[i] = written_columns(*fields[i], expected[i]);
            targets.emplace_back(*fields[i], texts[i].data());
            // Each station's eight values make a group of the station record.
            targets.back().starts_group = mode == 0 && i >= 8 && (i - 8) % 8 == 0;
        } else if (expected[i].integer) {
            targets.emplace_back(integers[i]);
        } else {
            targets.emplace_back(reals[i]);
        }
    }

    std::string_view bytes(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes);
    RecordReader in = RecordReader::over_bytes(bytes);
    // One of the read sets this machine runs: the input's length chooses, so that a finding
    // reads the same way when it is replayed.
    static const std::vector<AsWrittenReads> kSetsRun = [] {
        std::vector<AsWrittenReads> sets;
        for (const ReadSet& set : kReadSets<kStationRecord>) {
            if (set.runs_here()) sets.push_back(set.reads);
        }
        return sets;
    }();
    const AsWrittenReads groups = kSetsRun[size % kSetsRun.size()];
    FreeFormatReader reader = columns ? FreeFormatReader(groups) : FreeFormatReader();
    fuzz_model::Reader model(split_records(bytes));
    bool compared = true;  // until the rules leave a result open: then only a crash is a finding
    for (;;) {
        fuzz_model::Outcome want;
        if (compared) {
            try {
                want = model.read(expected);
            } catch (const fuzz_model::Unsettled&) {
                compared = false;
            }
        }
        fuzz_model::Outcome got = program_read(reader, in, targets, accept_end_of_file);
        if (got.ending == fuzz_model::Ending::value_error) {
            FUZZ_CHECK(got.exit_status == 4 || got.exit_status == 8);
        }
        if (compared) {
            FUZZ_CHECK(got.ending == want.ending);
            FUZZ_CHECK(got.exit_status == want.exit_status);
            for (std::size_t i = 0; i < count && got.ending != fuzz_model::Ending::value_error; ++i) {
                if (fields[i]) {
                    std::array<char, kMostColumns> want_columns = written_columns(*fields[i], expected[i]);
                    FUZZ_CHECK(std::memcmp(texts[i].data(), want_columns.data(), fields[i]->width) == 0);
                } else if (expected[i].integer) {
                    FUZZ_CHECK(integers[i] == expected[i].integer_value);
                } else if (std::isnan(expected[i].real_value)) {
                    FUZZ_CHECK(std::isnan(reals[i]));
                } else {
                    FUZZ_CHECK(reals[i] == expected[i].real_value);
                }
            }
        }
        if (got.ending != fuzz_model::Ending::done) return 0;
    }
}
