// Writing records through the fixed-column engine: field output, skips, texts, record
// breaks, reversion and the CRLF record end, on an in-memory writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "textio/fixed_column.h"
#include "support/run_records.h"
#include "support/textio_support.h"

namespace korvalen::testing {
namespace {

constexpr RecordLayout kF83 = layout("F8.3");
constexpr RecordLayout kF53 = layout("F5.3");
constexpr RecordLayout kF43 = layout("F4.3");
constexpr RecordLayout kF60 = layout("F6.0");
constexpr RecordLayout kF188 = layout("F18.8");

struct RealFieldCase {
    const RecordLayout* format;
    float value;
    std::string_view shown;
};

TEST(FixedColumnWrite, RealFieldRoundsTheExactValueAndDropsTheSignOfZero) {
    const RealFieldCase cases[] = {
        {&kF83, 0.5F, "␣␣␣0.500"},
        {&kF83, -0.5F, "␣␣-0.500"},
        {&kF83, 0.0F, "␣␣␣0.000"},
        {&kF83, -0.0F, "␣␣␣0.000"},
        {&kF83, -0.0004F, "␣␣␣0.000"},  // rounds to zero: no sign
        {&kF83, -0.0006F, "␣␣-0.001"},
        {&kF83, 0.0625F, "␣␣␣0.062"},  // exactly halfway: the even digit
        {&kF83, 0.1875F, "␣␣␣0.188"},  // exactly halfway: the even digit
        {&kF83, 283.15F, "␣283.150"},  // held as 283.149994
        {&kF83, 999.9996F, "1000.000"},  // held as 999.999634: up into a fourth whole digit
        {&kF83, std::numeric_limits<float>::denorm_min(), "␣␣␣0.000"},
        {&kF83, 9999.0F, "9999.000"},
        {&kF83, -999.0F, "-999.000"},
        {&kF83, -1000.0F, "********"},
        {&kF83, 10000.0F, "********"},
        {&kF83, 1.0e30F, "********"},
        {&kF83, std::numeric_limits<float>::quiet_NaN(), "␣␣␣␣␣NaN"},
        {&kF83, std::numeric_limits<float>::infinity(), "␣␣␣␣␣Inf"},
        {&kF83, -std::numeric_limits<float>::infinity(), "␣␣␣␣-Inf"},
        // The lone zero before the point stands only where the field has room for it.
        {&kF53, 0.5F, "0.500"},
        {&kF53, -0.5F, "-.500"},
        {&kF43, 0.5F, ".500"},
        {&kF43, -0.5F, "****"},
        {&kF60, 2.5F, "␣␣␣␣2."},  // no decimals: the point still stands
        {&kF60, 3.5F, "␣␣␣␣4."},
        {&kF60, -0.4F, "␣␣␣␣0."},
        // The widest fields: whole numbers past 2^24, fractions far below the last decimal.
        {&kF188, 16777216.0F, "␣16777216.00000000"},
        {&kF188, 1.0e-8F, "␣␣␣␣␣␣␣␣0.00000001"},  // held as 0.99999999e-8
        {&kF188, 0.1F, "␣␣␣␣␣␣␣␣0.10000000"},
        {&kF188, 1.0e10F, "******************"},
    };
    for (const RealFieldCase& c : cases) {
        RecordWriter out;
        write_fixed(out, *c.format, {c.value});
        EXPECT_EQ(out.text(), crlf_text({blanks(c.shown)})) << "value " << c.value;
    }
}

constexpr RecordLayout kI3 = layout("I3");
constexpr RecordLayout kI4 = layout("I4");
constexpr RecordLayout kI5 = layout("I5");
constexpr RecordLayout kI8 = layout("I8");
constexpr RecordLayout kI11 = layout("I11");

struct IntegerFieldCase {
    const RecordLayout* format;
    std::int32_t value;
    std::string_view shown;
};

TEST(FixedColumnWrite, IntegerFieldIsRightJustifiedOrAsterisks) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const IntegerFieldCase cases[] = {
        {&kI4, 5, "␣␣␣5"},
        {&kI4, -5, "␣␣-5"},
        {&kI4, 0, "␣␣␣0"},
        {&kI4, -999, "-999"},
        {&kI4, 9999, "9999"},
        {&kI4, 10000, "****"},
        {&kI4, -1000, "****"},
        {&kI3, -99, "-99"},
        {&kI3, 1000, "***"},
        {&kI5, -10000, "*****"},
        {&kI8, kMin, "********"},
        {&kI11, kMin, "-2147483648"},
        {&kI11, 2147483647, "␣2147483647"},
    };
    for (const IntegerFieldCase& c : cases) {
        RecordWriter out;
        write_fixed(out, *c.format, {c.value});
        EXPECT_EQ(out.text(), crlf_text({blanks(c.shown)})) << "value " << c.value;
    }
}

constexpr RecordLayout kStamp = layout("2(3I4,I5,3X)");
constexpr RecordLayout kStation = layout("1X,F8.3,1X,F8.3,1X,I4,1X,I4,1X,F8.3,1X,I4,1X,F8.3,1X,I4");
constexpr RecordLayout kShortGroup = layout("I3,2(I2)");
constexpr RecordLayout kGroupInside = layout("I3,2(I2),I4");
constexpr RecordLayout kShortGroupEnclosed = layout("(I3,2(I2))");
constexpr RecordLayout kBreakBetween = layout("I2,/,I2");
constexpr RecordLayout kReportHeading = layout("/,/,'Date/time of last record processed:'");
constexpr RecordLayout kProducedBy = layout(
    "'Produced by KORVALEN  - Version: ',A16,2X,'Level: ',A16,/,"
    "'Following comment lines from each input SURF.DAT file'");
constexpr RecordLayout kInputEcho = layout("5X,'Input file ',I3,':',1X,A132");
constexpr RecordLayout kSkipThenText = layout("3X,'x'");
constexpr RecordLayout kSkipBeforeBreak = layout("3X,/,'x'");
constexpr RecordLayout kTrailingSkip = layout("I2,5X");
constexpr RecordLayout kA8 = layout("A8");
constexpr RecordLayout kA4 = layout("A4");

struct RecordsCase {
    const char* reason;
    void (*write)(RecordWriter&);
    Records records;  // shown with "␣" for blanks
};

TEST(FixedColumnWrite, LayoutsWriteTheirRecords) {
    const RecordsCase cases[] = {
        {"stamp record: 37 columns, the final skip adds nothing",
         [](RecordWriter& out) { write_fixed(out, kStamp, {2013, 32, 1, 0, 2013, 32, 2, 0}); },
         {"2013␣␣32␣␣␣1␣␣␣␣0␣␣␣2013␣␣32␣␣␣2␣␣␣␣0"}},
        {"station record: 56 columns",
         [](RecordWriter& out) {
             write_fixed(out, kStation, {2.5F, 270.0F, 30, 8, 283.15F, 65, 1013.2F, 0});
         },
         {"␣␣␣␣2.500␣␣270.000␣␣␣30␣␣␣␣8␣␣283.150␣␣␣65␣1013.200␣␣␣␣0"}},
        {"a layout without a group starts over from its first element",
         [](RecordWriter& out) {
             write_fixed(out, kStation,
                         {2.5F, 270.0F, 30, 8, 283.15F, 65, 1013.2F, 0,
                          -0.5F, 0.0F, -5, 9999, 9999.0F, 10000, -1000.0F, -999});
         },
         {"␣␣␣␣2.500␣␣270.000␣␣␣30␣␣␣␣8␣␣283.150␣␣␣65␣1013.200␣␣␣␣0",
          "␣␣␣-0.500␣␣␣␣0.000␣␣␣-5␣9999␣9999.000␣****␣********␣-999"}},
        {"reversion to the last group; the I3 is not used again",
         [](RecordWriter& out) { write_fixed(out, kShortGroup, {1, 2, 3, 4, 5, 6, 7}); },
         {"␣␣1␣2␣3", "␣4␣5", "␣6␣7"}},
        {"parentheses around the whole layout change nothing",
         [](RecordWriter& out) { write_fixed(out, kShortGroupEnclosed, {1, 2, 3, 4, 5, 6, 7}); },
         {"␣␣1␣2␣3", "␣4␣5", "␣6␣7"}},
        {"the reversion group is entered with its full count, then what follows it",
         [](RecordWriter& out) { write_fixed(out, kGroupInside, {1, 2, 3, 4, 5, 6, 7, 8, 9}); },
         {"␣␣1␣2␣3␣␣␣4", "␣5␣6␣␣␣7", "␣8␣9"}},
        {"a write ending right after a break still writes the record it opened",
         [](RecordWriter& out) { write_fixed(out, kBreakBetween, {1}); },
         {"␣1", ""}},
        {"values left at the end start over; the last break still writes its record",
         [](RecordWriter& out) { write_fixed(out, kBreakBetween, {1, 2, 3}); },
         {"␣1", "␣2", "␣3", ""}},
        {"no value: the walk stops at the first field, one empty record",
         [](RecordWriter& out) { write_fixed(out, kBreakBetween, {}); },
         {""}},
        {"breaks and text after the last value are still walked",
         [](RecordWriter& out) { write_fixed(out, kReportHeading, {}); },
         {"", "", "Date/time of last record processed:"}},
        {"two values, the second record holding only its text",
         [](RecordWriter& out) {
             write_fixed(out, kProducedBy, {fixed_text<16>("1.0"), fixed_text<16>("130510")});
         },
         {"Produced by KORVALEN  - Version: 1.0␣␣␣␣␣␣␣␣␣␣␣␣␣␣␣Level: 130510␣␣␣␣␣␣␣␣␣␣",
          "Following comment lines from each input SURF.DAT file"}},
        {"a skip before a text places blanks",
         [](RecordWriter& out) { write_fixed(out, kSkipThenText, {}); },
         {"␣␣␣x"}},
        {"a record break drops the pending skip",
         [](RecordWriter& out) { write_fixed(out, kSkipBeforeBreak, {}); },
         {"", "x"}},
        {"a skip at the end of the record adds nothing",
         [](RecordWriter& out) { write_fixed(out, kTrailingSkip, {1}); },
         {"␣1"}},
        {"a character field keeps the value's trailing blanks",
         [](RecordWriter& out) { write_fixed(out, kA8, {fixed_text<8>("ab")}); },
         {"ab␣␣␣␣␣␣"}},
        {"a shorter character value is right-justified",
         [](RecordWriter& out) { write_fixed(out, kA8, {std::string_view("abc")}); },
         {"␣␣␣␣␣abc"}},
        {"a longer character value gives its first characters",
         [](RecordWriter& out) { write_fixed(out, kA4, {std::string_view("abcdefgh")}); },
         {"abcd"}},
        {"each write begins a new record",
         [](RecordWriter& out) {
             write_fixed(out, kA4, {std::string_view("ab")});
             write_fixed(out, kI4, {7});
         },
         {"␣␣ab", "␣␣␣7"}},
    };
    for (const RecordsCase& c : cases) {
        RecordWriter out;
        c.write(out);
        EXPECT_EQ(out.text(), blanks(crlf_text(c.records))) << c.reason;
    }

    RecordWriter out;
    write_fixed(out, kInputEcho, {2, fixed_text<132>("a.dat")});
    std::string echo = "     Input file   2: a.dat" + std::string(127, ' ');
    EXPECT_EQ(echo.size(), 153U);
    EXPECT_EQ(out.text(), echo + "\r\n") << "texts, a skip and a 132-column value: 153 columns";
}

}  // namespace
}  // namespace korvalen::testing
