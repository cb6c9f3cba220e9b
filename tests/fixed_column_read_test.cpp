// Reading records through the fixed-column engine: integer and character fields, short
// records, reversion, and the failures with their exit statuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "textio/fixed_column.h"
#include "support/textio_support.h"

namespace korvalen::testing {
namespace {

constexpr RecordLayout kCount = layout("35X,I10");
constexpr RecordLayout kName = layout("35X,A132");
constexpr RecordLayout kI4 = layout("I4");
constexpr RecordLayout kI8 = layout("I8");
constexpr RecordLayout kI11 = layout("I11");
constexpr RecordLayout kI20 = layout("I20");
constexpr RecordLayout kA4 = layout("A4");
constexpr RecordLayout kA8 = layout("A8");
constexpr RecordLayout kI10 = layout("I10");

struct IntegerReadCase {
    const RecordLayout* format;
    std::string record;
    std::int32_t value;  // when status is 0
    int status;          // exit status of the failure, 0 when the read succeeds
};

// A record whose columns from 36 on are `shown` ("␣" for blanks), after 35 columns that the
// layout skips and that would not read as an integer.
std::string from_column_36(std::string_view shown) { return std::string(35, 'x') + blanks(shown); }

TEST(FixedColumnRead, IntegerFieldsReadTheirValueOrFail) {
    const IntegerReadCase cases[] = {
        {&kCount, from_column_36("␣␣␣12"), 12, 0},  // a record of 40 columns
        {&kCount, std::string(30, 'x'), 0, 0},       // the field lies beyond the record
        {&kCount, from_column_36("-␣␣␣␣␣␣␣12"), -12, 0},
        {&kCount, from_column_36("␣␣␣␣␣-␣+12"), -12, 0},
        {&kCount, from_column_36("2147483647"), 2147483647, 0},
        {&kCount, from_column_36("2147483648"), 0, 8},
        {&kCount, from_column_36("␣␣␣␣␣␣12.5"), 0, 4},
        {&kCount, from_column_36("␣␣␣␣␣␣12-3"), 0, 4},
        {&kCount, from_column_36("␣␣␣␣␣␣␣␣␣␣"), 0, 0},
        {&kCount, from_column_36("+000000000"), 0, 0},
        {&kCount, from_column_36("--5"), -5, 0},
        {&kCount, from_column_36("␣␣␣3x"), 0, 4},
        {&kCount, from_column_36("␣␣␣␣␣\t␣␣␣7"), 0, 4},     // a tab is an ordinary character
        {&kCount, from_column_36("7␣␣␣␣␣␣␣␣␣999"), 7, 0},  // columns after the field are not read
        {&kI8, blanks("␣␣72␣530"), 72530, 0},               // inner blanks are passed over
        {&kI4, blanks("␣1␣2"), 12, 0},
        {&kI4, "5-", 0, 4},
        {&kI11, "-2147483648", -2147483647 - 1, 0},
        {&kI11, "-2147483649", 0, 8},
        {&kI11, "99999999999", 0, 8},
        {&kI20, "00000000002147483647", 2147483647, 0},
        {&kI20, "99999999999999999999", 0, 8},  // beyond 64 bits too
    };
    for (const IntegerReadCase& c : cases) {
        RecordReader in = RecordReader::over_bytes(c.record + "\r\n");
        std::int32_t value = -77;
        int status = failure_status([&] { read_fixed(in, *c.format, {value}); });
        EXPECT_EQ(status, c.status) << "record \"" << c.record << "\"";
        if (c.status == 0) {
            EXPECT_EQ(value, c.value) << "record \"" << c.record << "\"";
        }
    }
}

TEST(FixedColumnRead, CharacterFieldReadsBlanksBeyondTheRecord) {
    std::string columns_36_on;
    for (int i = 0; i < 165; ++i) columns_36_on += static_cast<char>('!' + i % 90);
    struct Case {
        std::string record;
        std::string expected;
    };
    const Case cases[] = {
        {std::string(35, '.') + "ab cd", "ab cd" + std::string(127, ' ')},
        {std::string(20, '.'), std::string(132, ' ')},
        {std::string(35, '.') + columns_36_on, columns_36_on.substr(0, 132)},
    };
    for (const Case& c : cases) {
        RecordReader in = RecordReader::over_bytes(c.record + "\r\n");
        FixedText<132> name = fixed_text<132>("earlier");
        read_fixed(in, kName, {name});
        EXPECT_EQ(std::string(view(name)), c.expected) << "record of " << c.record.size() << " columns";
    }
}

TEST(FixedColumnRead, CharacterFieldOfAnotherWidthThanItsValue) {
    RecordReader in = RecordReader::over_bytes("abcdefgh\nabcdefgh\n");
    FixedText<8> longer = fixed_text<8>("xxxxxxxx");
    read_fixed(in, kA4, {longer});
    EXPECT_EQ(std::string(view(longer)), "abcd    ");  // the 4 columns, then blanks
    FixedText<4> shorter = fixed_text<4>("xxxx");
    read_fixed(in, kA8, {shorter});
    EXPECT_EQ(std::string(view(shorter)), "efgh");  // the last 4 of the 8 columns
}

TEST(FixedColumnRead, EachReadTakesTheNextRecord) {
    RecordReader in = RecordReader::over_bytes(std::string(100, 'a') + "\r\nsecond\r\n");
    FixedText<8> first;
    FixedText<8> second;
    read_fixed(in, kA8, {first});
    read_fixed(in, kA8, {second});
    EXPECT_EQ(std::string(view(first)), "aaaaaaaa");
    EXPECT_EQ(std::string(view(second)), "second  ");
    EXPECT_EQ(failure_status([&] { read_fixed(in, kA8, {first}); }), 12) << "no record left";
}

TEST(FixedColumnRead, ReversionTakesFurtherRecords) {
    constexpr RecordLayout kPeriod = layout("2(I6,2I4,I6),I5");
    RecordReader in = RecordReader::over_bytes(
        "  2013   1   1     0  2013  32   2  3600    4\r\n     7   8\r\n");
    std::int32_t v[11] = {};
    read_fixed(in, kPeriod, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]});
    const std::int32_t expected[11] = {2013, 1, 1, 0, 2013, 32, 2, 3600, 4, 7, 8};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(v[i], expected[i]) << "value " << i + 1;

    RecordReader one_record = RecordReader::over_bytes("   1\r\n");
    std::int32_t a = 0;
    std::int32_t b = 0;
    EXPECT_EQ(failure_status([&] { read_fixed(one_record, kI4, {a, b}); }), 12)
        << "the second value needs a second record";
    EXPECT_EQ(a, 1);
}

TEST(FixedColumnRead, FailuresCarryTheirKind) {
    std::int32_t value = 0;
    struct Case {
        const RecordLayout* format;
        std::string bytes;
        FailureKind kind;
    };
    const Case cases[] = {
        {&kI10, "12.5", FailureKind::invalid_character},
        {&kI10, "9999999999", FailureKind::value_out_of_range},
        {&kI11, "9999999999x", FailureKind::invalid_character},  // the letter, not the size, is reported
        {&kI10, "", FailureKind::early_end_of_file},
    };
    for (const Case& c : cases) {
        RecordReader in = RecordReader::over_bytes(c.bytes);
        try {
            read_fixed(in, *c.format, {value});
            ADD_FAILURE() << "\"" << c.bytes << "\" was read";
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.kind(), c.kind) << "\"" << c.bytes << "\"";
        }
    }
}

}  // namespace
}  // namespace korvalen::testing
