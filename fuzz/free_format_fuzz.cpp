// Fuzz target: the free-format reader on arbitrary bytes. The first three bytes choose the
// target list (its length, up to that of a data block of 500 stations, and the kinds of its
// targets) and whether the read accepts the end of the file; the rest are the records, read
// with that list again and again until the stream ends or a read fails. A RunFailure of the
// kinds a free-format read raises is an expected ending; anything else is a finding.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "driver/run_failure.h"
#include "fuzz_check.h"
#include "textio/free_format.h"

namespace korvalen {
namespace {

constexpr std::size_t kHeaderBytes = 3;
constexpr std::size_t kMostTargets = 8 + 8 * 500;

// The kind of target i: the data block's order (a stamp of eight integers, then stations of
// real, real, integer, integer, real, integer, real, integer), all integers, all reals, or a
// pattern of eight taken from the bits of `pattern`.
ValueKind kind_of(std::size_t i, unsigned mode, std::uint8_t pattern) {
    constexpr std::uint8_t kStationKinds = 0b10101100;  // bit i set: value i+1 is an integer
    switch (mode) {
        case 0: return i < 8 || ((kStationKinds >> (i % 8)) & 1) ? ValueKind::integer : ValueKind::real;
        case 1: return ValueKind::integer;
        case 2: return ValueKind::real;
        default: return ((pattern >> (i % 8)) & 1) ? ValueKind::integer : ValueKind::real;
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

    std::vector<std::int32_t> integers(count, 0);
    std::vector<float> reals(count, 0.0F);
    std::vector<FreeTarget> targets;
    for (std::size_t i = 0; i < count; ++i) {
        if (kind_of(i, mode, pattern) == ValueKind::integer) {
            targets.emplace_back(integers[i]);
        } else {
            targets.emplace_back(reals[i]);
        }
    }

    std::string_view bytes(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes);
    RecordReader in = RecordReader::over_bytes(bytes);
    FreeFormatReader reader;
    try {
        // Every read takes at least one record, so the stream runs out.
        while (reader.read(in, targets, accept_end_of_file) == FreeReadOutcome::done) {
        }
    } catch (const RunFailure& failure) {
        if (failure.kind() == FailureKind::early_end_of_file) {
            FUZZ_CHECK(!accept_end_of_file);
            FUZZ_CHECK(failure.exit_status() == 12);
        } else {
            FUZZ_CHECK(failure.kind() == FailureKind::free_format_value_error);
            FUZZ_CHECK(failure.exit_status() == 4 || failure.exit_status() == 8);
        }
    }
    return 0;
}
