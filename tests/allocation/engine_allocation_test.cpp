// The hot paths of the text engines allocate nothing per record or per value: the global
// allocation functions are replaced by counting ones (for this whole executable, which is
// why it is a program of its own), and after a warm-up the count must stay at zero.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "textio/fixed_column.h"
#include "textio/free_format.h"

namespace {
std::atomic<std::uint64_t> allocations{0};
}

// The other forms (arrays, nothrow, sized delete) go through these two by default.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* place = std::malloc(size == 0 ? 1 : size)) return place;
    throw std::bad_alloc();
}
void operator delete(void* place) noexcept { std::free(place); }
void operator delete(void* place, std::size_t) noexcept { std::free(place); }

namespace korvalen::testing {
namespace {

namespace fs = std::filesystem;

// A file of this process in the temporary directory, removed at the end of the test.
struct TemporaryFile {
    explicit TemporaryFile(const std::string& name)
        : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {}
    ~TemporaryFile() {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    fs::path path;
};

constexpr RecordLayout kStamp = layout("2(3I4,I5,3X)");
constexpr RecordLayout kStation = layout("1X,F8.3,1X,F8.3,1X,I4,1X,I4,1X,F8.3,1X,I4,1X,F8.3,1X,I4");
constexpr int kStations = 20;
constexpr std::size_t kStampBytes = 37 + 2;
constexpr std::size_t kStationBytes = 56 + 2;

void write_period(RecordWriter& out, int period) {
    write_fixed(out, kStamp, {2013, period, 1, 0, 2013, period, 2, 0});
    for (int s = 0; s < kStations; ++s) {
        float f = static_cast<float>(period * kStations + s);
        write_fixed(out, kStation, {f * 0.125F, -f, s, period, 283.15F + f, 65, 1013.2F, s - 5});
    }
}

// A file-backed writer: the in-memory one appends every record to a growing std::string,
// which allocates as it grows and would hide what the engine itself does.
TEST(EngineAllocations, WritingRecordsThroughTheLayoutEngineAllocatesNothing) {
    constexpr int kWarmUpPeriods = 2;
    constexpr int kPeriods = 2500;  // 52500 records, several times the writer's buffer
    TemporaryFile file("korvalen-allocation-output");
    RecordWriter out(file.path.string(), "output file", nullptr);
    for (int period = 0; period < kWarmUpPeriods; ++period) write_period(out, period);

    std::uint64_t before = allocations.load();
    for (int period = kWarmUpPeriods; period < kPeriods; ++period) write_period(out, period);
    std::uint64_t counted = allocations.load() - before;
    out.close();

    EXPECT_EQ(counted, 0U);
    EXPECT_EQ(fs::file_size(file.path), kPeriods * (kStampBytes + kStations * kStationBytes));
}

// One data block per period, as the stamp and station records are written; one value of
// every block takes the general conversion (an exponent) instead of the short path.
std::string data_blocks(int periods) {
    std::string bytes;
    for (int period = 1; period <= periods; ++period) {
        bytes += "2013  " + std::to_string(period) + "   1    0   2013  " + std::to_string(period) +
                 "   2    0\r\n";
        for (int s = 0; s < kStations; ++s) {
            bytes += "    2.500  270.000   30    " + std::to_string(s % 10) +
                     "  283.150   65 1.0132E3    " + std::to_string(s % 10) + "\r\n";
        }
    }
    return bytes;
}

TEST(EngineAllocations, ReadingDataBlocksThroughTheFreeFormatReaderAllocatesNothing) {
    constexpr int kPeriods = 500;  // 84000 values
    RecordReader in = RecordReader::over_bytes(data_blocks(kPeriods));
    std::int32_t stamp[8] = {};
    float reals[kStations][4] = {};
    std::int32_t integers[kStations][4] = {};
    std::vector<FreeTarget> targets(stamp, stamp + 8);
    for (int s = 0; s < kStations; ++s) {
        targets.insert(targets.end(), {reals[s][0], reals[s][1], integers[s][0], integers[s][1],
                                       reals[s][2], integers[s][2], reals[s][3], integers[s][3]});
    }
    FreeFormatReader reader;
    ASSERT_EQ(reader.read(in, targets, true), FreeReadOutcome::done);  // the warm-up

    int blocks_read = 1;
    std::uint64_t before = allocations.load();
    while (reader.read(in, targets, true) == FreeReadOutcome::done) ++blocks_read;
    std::uint64_t counted = allocations.load() - before;

    EXPECT_EQ(counted, 0U);
    EXPECT_EQ(blocks_read, kPeriods);
    EXPECT_EQ(stamp[1], kPeriods);
    EXPECT_EQ(reals[kStations - 1][2], 283.15F);
    EXPECT_EQ(reals[kStations - 1][3], 1013.2F);
    EXPECT_EQ(integers[kStations - 1][3], (kStations - 1) % 10);
}

}  // namespace
}  // namespace korvalen::testing
