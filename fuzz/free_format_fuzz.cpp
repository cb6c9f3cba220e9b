// Fuzz target: the free-format reader on arbitrary bytes. The first three bytes choose the
// target list (its length, up to that of a data block of 500 stations, and the kinds of its
// targets) and whether the read accepts the end of the file; the rest are the records, read
// with that list again and again until the stream ends or a read fails. Every read is
// compared with a plain restatement of the reading rules: how it ends (done, end of file,
// or a failure with its exit status) and the value of every target. A RunFailure is an
// expected ending; any other exception, a difference or a sanitizer report is a finding.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "driver/run_failure.h"
#include "free_format_model.h"
#include "fuzz_check.h"
#include "record_split.h"
#include "textio/free_format.h"

namespace korvalen {
namespace {

constexpr std::size_t kHeaderBytes = 3;
constexpr std::size_t kMostTargets = 8 + 8 * 500;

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

    // Both start from the same values, distinct per target, so a target left unchanged shows.
    std::vector<std::int32_t> integers(count);
    std::vector<float> reals(count);
    std::vector<FreeTarget> targets;
    std::vector<fuzz_model::Target> expected(count);
    for (std::size_t i = 0; i < count; ++i) {
        integers[i] = expected[i].integer_value = static_cast<std::int32_t>(1000 + i);
        reals[i] = expected[i].real_value = static_cast<float>(i) + 0.5F;
        expected[i].integer = is_integer(i, mode, pattern);
        if (expected[i].integer) {
            targets.emplace_back(integers[i]);
        } else {
            targets.emplace_back(reals[i]);
        }
    }

    std::string_view bytes(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes);
    RecordReader in = RecordReader::over_bytes(bytes);
    FreeFormatReader reader;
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
                if (expected[i].integer) {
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
