// The station record laid out when compiling must write exactly what the general walk of
// the same layout writes, for every kind of value: ordinary, negative, rounding to zero,
// too wide for its field, and not finite.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "textio/fixed_column.h"
#include "textio/fixed_record.h"

namespace korvalen {
namespace {

constexpr FieldFormat kStationRecord =
    layout("1X,F8.3,1X,F8.3,1X,I4,1X,I4,1X,F8.3,1X,I4,1X,F8.3,1X,I4");
constexpr FieldFormat kDatasetRecord = layout("2A16,A64");

TEST(FixedRecord, StationRecordMatchesTheGeneralWalk) {
    const float special_reals[] = {0.0F, -0.0F, 0.0625F, -0.0004F, -0.0006F, 9999.0F, 9999.9995F,
                                   -999.9994F, -1000.0F, 1e30F, std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), std::nanf("")};
    const std::int32_t special_integers[] = {0, 5, -5, -999, 9999, 10000, -1000,
                                             std::numeric_limits<std::int32_t>::min()};
    std::mt19937 random(56);
    auto some_real = [&](int i) {
        if (i % 3 == 0) return special_reals[random() % std::size(special_reals)];
        if (i % 3 == 1) return std::uniform_real_distribution<float>(-1500.0F, 12000.0F)(random);
        return std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    };
    auto some_integer = [&](int i) {
        if (i % 2 == 0) return special_integers[random() % std::size(special_integers)];
        return static_cast<std::int32_t>(random());
    };
    RecordWriter compiled;
    RecordWriter walked;
    for (int i = 0; i < 20000; ++i) {
        float r1 = some_real(i), r2 = some_real(i + 1), r5 = some_real(i + 2), r7 = some_real(i);
        std::int32_t i3 = some_integer(i), i4 = some_integer(i + 1), i6 = some_integer(i), i8 = some_integer(i + 1);
        write_fixed<kStationRecord>(compiled, r1, r2, i3, i4, r5, i6, r7, i8);
        write_fixed(walked, kStationRecord, {r1, r2, i3, i4, r5, i6, r7, i8});
    }
    EXPECT_EQ(compiled.text(), walked.text());
}

TEST(FixedRecord, CharacterFieldsMatchTheGeneralWalk) {
    const FixedText<16> type = fixed_text<16>("SURF.DAT");
    const FixedText<16> version = fixed_text<16>("2.1");
    const FixedText<64> label = fixed_text<64>("a label with  inner blanks");
    RecordWriter compiled;
    RecordWriter walked;
    write_fixed<kDatasetRecord>(compiled, type, version, label);
    write_fixed(walked, kDatasetRecord, {type, version, label});
    EXPECT_EQ(compiled.text(), walked.text());
    EXPECT_EQ(compiled.text().size(), 96U + 2U);
}

}  // namespace
}  // namespace korvalen
