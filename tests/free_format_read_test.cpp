// Reading free-format value lists: separators, nulls, repeats, the slash, record ends, the
// spellings of integers and reals, the end-of-file outcome and the failure statuses.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "textio/free_format.h"
#include "textio/general_value_text.h"
#include "textio/number_format.h"
#include "textio/record_layout.h"
#include "support/textio_support.h"

namespace korvalen::testing {
namespace {

// Runs FreeFormatReader over texts held in memory and checks what it stores, how it ends and which
// record it leaves for the next read. A case's bytes become a RecordReader through reader_of, and
// its kind letters become a Targets whose list is handed to the read; the test then looks at the
// stored numbers through value. The two case tables are run once for each entry of kWindows, so a
// result that depends on where the bytes are cut shows up as a failure. Bad values and an end of
// file that is not accepted arrive as RunFailure, whose kind and exit status are compared.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view kStampKinds = "iiiiiiii";
constexpr std::string_view kStationKinds = "rriiriri";

// Target kinds, one letter a target ('i' integer, 'r' real): a data block of `stations`.
std::string block_kinds(int stations) {
    // The stamp's eight integers come first, then eight letters a station, so two stations give 8
    // + 2 * 8 = 24 targets. With 0 stations the block is the stamp alone.
    std::string kinds(kStampKinds);
    for (int s = 0; s < stations; ++s) kinds += kStationKinds;
    return kinds;
}

// Targets of the given kinds; target k (from 0) holds k + 1 before the read.
struct Targets {
    // Both vectors get their full size before the loop and are not resized later, because list is
    // built on their elements and value looks in the same elements after the read. Each holds a
    // slot for every target, so index k means the same target in kinds, integers, reals and list.
    explicit Targets(std::string_view kinds) : kinds(kinds), integers(kinds.size()), reals(kinds.size()) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            // The start values differ from target to target, so a skipped target can be told from
            // a filled one: "2013,,5" must leave 2 in the second target.
            integers[k] = static_cast<std::int32_t>(k + 1);
            reals[k] = static_cast<float>(k + 1);
            list.push_back(kinds[k] == 'i' ? FreeTarget(integers[k]) : FreeTarget(reals[k]));
        }
    }
    // The value of target k, integer or real, as a double (exact for both).
    double value(std::size_t k) const { return kinds[k] == 'i' ? integers[k] : reals[k]; }

    // An owned copy, since callers pass temporaries such as block_kinds(1) that are gone by the
    // time value looks up a letter.
    std::string kinds;
    std::vector<std::int32_t> integers;
    std::vector<float> reals;
    std::vector<FreeTarget> list;
};

// The bytes held whole, and taken through windows so small that records come in pieces
// and values are cut at every place by their ends.
constexpr std::size_t kWindows[] = {0, 5, 8, 13, 64};

// Window 0 stands for the whole text at once; any other number is the window size handed to the
// reader.
RecordReader reader_of(const std::string& bytes, std::size_t window) {
    return window == 0 ? RecordReader::over_bytes(bytes) : RecordReader::over_bytes_in_window(bytes, window);
}

// One text that must be read without a failure. The number of entries in expected must equal the
// number of letters in kinds, and targets the text does not reach are listed with their start
// values.
struct ReadCase {
    const char* reason;
    std::string bytes;
    std::string kinds;
    std::vector<double> expected;  // every target after the read
    // Left at nullopt when no record may remain after the read.
    std::optional<std::string> next = std::nullopt;  // the record the next read takes
    FreeReadOutcome outcome = FreeReadOutcome::done;
};

TEST(FreeFormatRead, TargetListsTakeTheirValues) {
    const double denorm_min = std::numeric_limits<float>::denorm_min();
    const std::vector<double> block = {2013, 32, 1, 0, 2013, 32, 2, 0,
                                       2.5F, 270.0F, 30, 8, 283.15F, 65, 1013.2F, 0,
                                       -1.5F, 0.0F, -5, 9999, 9999.0F, 10, -1.0F, -999};
    const ReadCase cases[] = {
        {"the rest of a record is ignored", "5 comment lines follow\r\nnext\r\n", "i", {5}, "next"},
        {"blank records before the value", "\r\n   \r\n5\r\nnext\r\n", "i", {5}, "next"},
        {"a data block on one line",
         "2013 32 1 0 2013 32 2 0 2.5 270.0 30 8 283.15 65 1013.2 0 -1.5 0.0 -5 9999 9999 10 -1 -999\r\n"
         "next\r\n",
         block_kinds(2), block, "next"},
        {"the same block as the stamp and station records are written",
         "2013  32   1    0   2013  32   2    0\r\n"
         "    2.500  270.000   30    8  283.150   65 1013.200    0\r\n"
         "   -1.500    0.000   -5 9999 9999.000   10   -1.000 -999\r\n"
         "next\r\n",
         block_kinds(2), block, "next"},
        {"tabs separate like blanks", "7\t8\t\t9", "iii", {7, 8, 9}},
        {"empty and blank records between values", "1\r\n\r\n   \r\n\t\r\n2", "ii", {1, 2}},
        {"a value never continues on the next record", "12\r\n34", "ii", {12, 34}},
        {"two commas give one null", "2013,,5", "iii", {2013, 2, 5}},
        {"a leading comma is a null for the first target", ",5", "ii", {1, 5}},
        {"leading commas are nulls, one each", ",,,9", "iiii", {1, 2, 3, 9}},
        {"a comma with blanks around it only separates", "7 , , 9", "iii", {7, 2, 9}},
        {"a comma ending a record and one starting the next give a null", "7,\r\n,9", "iii",
         {7, 2, 9}},
        {"a repeat crosses from integers into reals, each converted for its kind",
         "1 2 3 4 5 6 3*0 7", "iiiiiiiirr", {1, 2, 3, 4, 5, 6, 0, 0, 0, 7}},
        {"an integer text repeated into a real and integers", "3*7", "rii", {7, 7, 7}},
        {"a real text repeated into reals", "2*1.5", "rr", {1.5, 1.5}},
        {"r* before a blank gives r nulls", "2* 9", "iii", {1, 2, 9}},
        {"r* before a comma: the comma only separates", "2*,9", "iii", {1, 2, 9}},
        {"r* at the end of a record gives r nulls", "9 2*\r\n8", "iiii", {9, 2, 3, 8}},
        {"a repeat past the last target is dropped", "5*1\r\n9", "ii", {1, 1}, "9"},
        {"the largest repeat count", "2147483647*4", "ii", {4, 4}},
        {"a slash ends the read; the next read takes the next record",
         "2013 32 1 0 / 2013 32 2 0\r\nnext", block_kinds(1),
         {2013, 32, 1, 0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "next"},
        {"a slash right after a value", "7,8/9", "iiii", {7, 8, 3, 4}},
        {"a slash first leaves every target", "/ 7", "ii", {1, 2}},
        {"a slash after r* ends the read", "2*/ 5", "iii", {1, 2, 3}},
        {"signs and zeros before the first nonzero digit", "007 -0 +-0 -007 0-5 -2147483648 - +00",
         "iiiiiiii", {7, 0, 0, -7, -5, -2147483648.0, 0, 0}},
        {"real spellings", "3 1.5+2 1.5E2 1.5e+2 1.5D2 1.5d2 1.5Q2 1.5q2 -.25 2E-1 1.5-1 +7. 2147483648",
         "rrrrrrrrrrrrr", {3, 150, 150, 150, 150, 150, 150, 150, -0.25, 0.2F, 0.15F, 7, 2147483648.0}},
        {"common spellings", "283.150 -12 9999 0.001 -0.0", "rrrrr", {283.15F, -12, 9999, 0.001F, 0}},
        {"a real's digits on one side of its point are enough", "-.5 5. +.25E1 1.5-1 .5d1 1.+2 -0.", "rrrrrrr",
         {-0.5, 5, 2.5, 0.15F, 5, 100, 0}},
        {"a sign alone repeated into integers gives 0", "2*- 3*+00", "iiiii", {0, 0, 0, 0, 0}},
        {"infinity and not-a-number in any case, with a sign", "INF -inf +Inf iNf nan -NAN +NaN nAN",
         "rrrrrrrr", {kInf, -kInf, kInf, kInf, kNaN, kNaN, kNaN, kNaN}},
        {"too small a real rounds to the nearest float", "1e-50 1e-45 -1e-50 1e-46 8e-46",
         "rrrrr", {0, denorm_min, 0, 0, denorm_min}},
        {"just below the overflow boundary rounds to the largest float", "3.40282356e38", "r",
         {std::numeric_limits<float>::max()}},
        // Lines of short values are read on from one to the next as one run; whatever a line
        // holds that the run does not take is read as that line's own record.
        {"lines of values, ended by a carriage return and a line feed or a line feed alone",
         "1 2\r\n 3   4 \n\n5 6\r\nnext\r\n", "iiiiii", {1, 2, 3, 4, 5, 6}, "next"},
        {"a carriage return inside a line ends its record there", "1 2\r\n3 4\r9 9\r\n5\r9\n6\r\nnext\r\n",
         "iiiiii", {1, 2, 3, 4, 5, 6}, "next"},
        {"a read that ends inside a line leaves the rest of it", "1 2\r\n3 4 5\r\nnext\r\n", "iii", {1, 2, 3},
         "next"},
        {"a read whose last value has blanks after it on its line ends with the line",
         "1 2\r\n3 4  \r\nnext\r\n", "iiii", {1, 2, 3, 4}, "next"},
        {"tabs, commas, repeats and long values among lines of values",
         "1 2\r\n3\t4\r\n\t5,6\r\n2*7\r\n8 " + std::string(300, '9') + "e-300\r\n9\r\nnext\r\n", "iiiiiiiiiri",
         {1, 2, 3, 4, 5, 6, 7, 7, 8, 1, 9}, "next"},
        {"reals that the digits alone do not round, on a later line",
         "1.5 2.5\r\n16777217 0.1 2.0005\r\n1234.5675\r\nnext\r\n", "rrrrrr",
         {1.5, 2.5, 16777216, 0.1F, 2.0005F, 1234.5675F}, "next"},
        {"end of file after three values of a block", "2013 32 1", block_kinds(1),
         {2013, 32, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, std::nullopt,
         FreeReadOutcome::end_of_file},
        {"end of file before the first value", "", block_kinds(0), {1, 2, 3, 4, 5, 6, 7, 8},
         std::nullopt, FreeReadOutcome::end_of_file},
        {"end of file after blank records", "\r\n  \r\n", "i", {1}, std::nullopt,
         FreeReadOutcome::end_of_file},
    };
    for (std::size_t window : kWindows) {
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(std::string(c.reason) + ", window " + std::to_string(window));
            RecordReader in = reader_of(c.bytes, window);
            Targets targets(c.kinds);
            ASSERT_EQ(c.expected.size(), c.kinds.size());
            EXPECT_EQ(FreeFormatReader().read(in, targets.list, true), c.outcome);
            for (std::size_t k = 0; k < c.expected.size(); ++k) {
                if (std::isnan(c.expected[k])) {
                    EXPECT_TRUE(std::isnan(targets.value(k))) << "target " << k + 1;
                } else {
                    EXPECT_EQ(targets.value(k), c.expected[k]) << "target " << k + 1;
                }
            }
            std::string_view record;
            std::optional<std::string> next;
            if (in.next_record(record)) next = std::string(record);
            EXPECT_EQ(next, c.next);
        }
    }
}

// The counterpart of the end-of-file cases above: with false as the last argument the same
// shortage is thrown. Having no record at all, stopping in the middle of the stamp and ending in a
// blank record must all give the same kind and status.
TEST(FreeFormatRead, EndOfFileWithoutAcceptanceIsAnEarlyEnd) {
    for (const char* bytes : {"", "2013 32 1", "1\r\n\r\n"}) {
        RecordReader in = RecordReader::over_bytes(bytes);
        // Sixteen targets, more than the texts above can fill.
        Targets targets(block_kinds(1));
        try {
            FreeFormatReader().read(in, targets.list, false);
            // Reached only when the read returns normally; the message shows which text was
            // accepted.
            ADD_FAILURE() << "\"" << bytes << "\" filled a data block";
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.kind(), FailureKind::early_end_of_file) << "\"" << bytes << "\"";
            EXPECT_EQ(failure.exit_status(), 12) << "\"" << bytes << "\"";
        }
    }
}

// One text whose read must throw. The kinds are part of the case because the same text can be good
// for one kind and bad for another: "-" is 0 for an integer but an error for a real.
struct FailCase {
    std::string bytes;
    std::string kinds;
    // In the table, 4 goes with text that does not spell a value of the target's kind. 8 goes with
    // numbers out of range, text opening with a parenthesis, and repeat counts that are missing,
    // zero, negative or too large.
    int status;
    std::string message_end = {};  // how the diagnostic ends, where the case shows it
};

TEST(FreeFormatRead, ValuesTheTargetsCannotTakeEndTheRun) {
    const FailCase cases[] = {
        {"3.0", "i", 4},
        {"12a", "i", 4},
        {"1E3", "i", 4},
        {"1 12a", "ii", 4},
        {"2*1.5", "ii", 4},
        {"1.5x", "r", 4},
        {"1.5E", "r", 4},
        {"1.5E+", "r", 4},
        {"1..5", "r", 4},
        {"1.5.", "r", 4},
        {"1.5E2.0", "r", 4},
        // A real needs a digit on at least one side of its point; an integer does not.
        {"-", "r", 4, "column 1: '-' is not a real number"},
        {"+", "r", 4},
        {".", "r", 4},
        {"-.", "r", 4},
        {"E5", "r", 4},
        {"-E5", "r", 4},
        {".e-3", "r", 4},
        {".+2", "r", 4},
        {"7 --1", "ir", 4, "column 3: '--1' is not a real number"},
        {"+-1", "r", 4},
        {"2*.", "r", 4, "column 3: '.' is not a real number"},
        {"3*-", "iir", 4},  // 0 for the integers, then no real
        // The text after "r*" is converted for the targets, whatever it holds.
        {"2**1", "r", 4, "column 3: '*1' is not a real number"},
        {"2**1", "i", 4, "column 3: '*1' is not an integer"},
        {"2*3*4", "rr", 4, "column 3: '3*4' is not a real number"},
        {"2**", "i", 4},
        {"'5'", "i", 4},
        {"'5'", "r", 4},
        {"\"5\"", "i", 4},
        {"\"5\"", "r", 4},
        {"a*5", "i", 4},  // an invalid character in a repeat count
        {"(5", "i", 8},
        {"(1.5,2.5)", "r", 8},
        {"(2*1", "i", 8, "column 1: '(2*1' is not a number"},  // before a repeat count too
        {"2*(1", "r", 8, "column 3: '(1' is not a number"},
        {"*5", "i", 8, "column 1: a repeat \"*\" has no count before it"},
        {"*5", "r", 8},
        {"0*5", "i", 8},
        {"-1*5", "i", 8},
        {"2147483648", "i", 8},
        {"-2147483649", "i", 8},
        {"99999999999999999999", "i", 8},
        {"2147483648*1", "i", 8},
        {"1e39", "r", 8},
        {"-3.5e38", "r", 8},
        {"3.4028236e38", "r", 8},  // at or above the midpoint to the next power of two
        {"1e2147483647", "r", 8},
        // A value on a later line of a run of lines of values, shown in its own record.
        {"1 2\r\n3 4\r\n5 6x\r\n", "iiiiii", 4, "record 3, column 3: '6x' is not an integer"},
        {"1 2\n3 4\n 5 6 99999999999\n", "iiiiiii", 8, "record 3, column 6: '99999999999' is outside the range of an integer"},
    };
    for (std::size_t window : kWindows) {
        for (const FailCase& c : cases) {
            SCOPED_TRACE("\"" + c.bytes + "\" into " + c.kinds + ", window " + std::to_string(window));
            RecordReader in = reader_of(c.bytes, window);
            Targets targets(c.kinds);
            try {
                FreeFormatReader().read(in, targets.list, true);
                ADD_FAILURE() << "the read took the values";
            } catch (const RunFailure& failure) {
                EXPECT_EQ(failure.kind(), FailureKind::free_format_value_error);
                EXPECT_EQ(failure.exit_status(), c.status);
                EXPECT_TRUE(std::string_view(failure.what()).ends_with(c.message_end)) << failure.what();
            }
        }
    }
}

// What the general rules make of one value text for a target of the given kind: its value,
// or the exit status of the failure.
struct GeneralReading {
    double value = 0;
    int status = 0;
};

GeneralReading general_reading(const std::string& text, char kind) {
    GeneralReading reading;
    ValueTextResult result;
    if (kind == 'i') {
        std::int32_t value = 0;
        result = parse_integer_text(text, value);
        reading.value = value;
    } else {
        float value = 0;
        result = parse_real_text(text, value);
        reading.value = value;
    }
    if (result != ValueTextResult::ok) reading.status = result == ValueTextResult::out_of_range ? 8 : 4;
    return reading;
}

constexpr RecordLayout kColumnFields = layout("F8.3,I4");

// The reader scans values a word of eight columns at a time: every spelling, wherever it
// starts in its word, and whatever ends it (the record's end, a blank, a tab, a comma, a
// slash), reads as the general rules convert its text, into numbers and into the columns of
// an F8.3 and an I4 field, also through windows that cut the record into pieces.
TEST(FreeFormatRead, SpellingsAtEveryColumnReadAsTheGeneralRulesConvertThem) {
    const char* const spellings[] = {
        "0", "7", "-7", "+7", "007", "-0", "12345678", "123456789", "2147483647", "2147483648", "-2147483648",
        "-2147483649", "00000000000000000000012", "99999999999", "2.5", "283.15", "283.149994", "2.50000000",
        "1013.25000", "0.00000000", "9999.", "-0.0", ".5", "-.25", "5.", "12345678.12345678", "16777217",
        "16777217.0", "1234567890123456789", "12345678901234567890", "0.000000000000000000000001234",
        "1.00000005E-03", "2.500000E+00", "2.831500E+02", "9.999000E+03", "-1.5e-7", "1.5+2", "1.5-1", "1.5d2",
        "1.5Q2", "7.E1", "1E10000", "1e-10000", "1e-50", "3.40282356e38", "3.5e38", "0.0005", "0.0015", "1234.5675",
        "1E", "1E+", "1.5E2.0", "1..5", "1.5x", "12a", "-", "+-5", "INF", "-nan", "9999999.9995",
        // Fractions that go on past the word of the point, into the next one and past it, up
        // to and past the 19 digits a 64-bit integer holds; exponents of four digits and more.
        "1234567.1", "12.34567890", "1234567.12345678", "0.123456789012345", "0.1234567890123456",
        "1234567.123456789012", "1234567.1234567890123", "999999.9994999999999", "-9999.99999999999",
        "1.5E0002", "1.5E-0045", "1.5E00002", "2.5E+00000",
        // Thousandths rounded up through nines, over the point, up to the columns before the number.
        "131.479996", "1.99951", "19.9999", "0.9996", "99.99951", "999.9996", "9999.99951", "-9.9996", "-99.9997",
        "-9999.9996", "1.0099996", "7.899600", "91.9996", "909.0999996",
        // Exponents that move the point of one digit before it, and those that do not.
        "2.5E-00", "-2.5E+02", "-2.5E+03", "0.5E+01", "2.583730E+2", "2.583730E+002", "9.9999995E+03",
        "1.2345678E+03", "-9.9995E+02", "2.5000004E+02",
        // Every exponent letter, in either case, fractions of eight digits and more, and
        // exponents that round up through nines or stop at the field's width.
        "2.583730e+02", "2.583730D+02", "-2.583730q+01", "2.58373012E+02", "1.234567891E+01", "2.5E+0",
        "9.9999999E+03", "9.9999996E+02", "-9.9999996E+01", "0.000000E+00", "0.000000E+01", "2.5830E+03",
        // A point or an exponent at and past the sixteenth column.
        "1234567890123456.E+01", "123456789012345.6E-1", "1234567890123456E1", "1234567890123456.12345678901234E+1",
    };
    constexpr std::pair<const char*, bool> kEndings[] = {
        {"", false}, {" 5", false}, {"\t5", false}, {",5", false}, {"/5", true}};
    for (const char* spelling : spellings) {
        for (char kind : {'i', 'r'}) {
            const GeneralReading expected = general_reading(spelling, kind);
            for (std::size_t blanks = 0; blanks <= 16; ++blanks) {
                for (const auto& [ending, slash] : kEndings) {
                    const std::string bytes = std::string(blanks, ' ') + spelling + ending + "\r\n5\r\n";
                    for (std::size_t window : kWindows) {
                        SCOPED_TRACE("\"" + bytes + "\" into " + kind + ", window " + std::to_string(window));
                        Targets targets(std::string(1, kind) + "i");
                        RecordReader in = reader_of(bytes, window);
                        EXPECT_EQ(failure_status([&] { FreeFormatReader().read(in, targets.list, false); }),
                                  expected.status);
                        if (expected.status != 0) continue;
                        const double value = kind == 'i' ? static_cast<double>(targets.integers[0]) : static_cast<double>(targets.reals[0]);
                        if (std::isnan(expected.value)) {
                            EXPECT_TRUE(std::isnan(value));
                        } else {
                            EXPECT_EQ(value, expected.value);
                        }
                        EXPECT_EQ(targets.value(1), slash ? 2 : 5);

                        // The same text into the columns of the field of its kind.
                        const LayoutStep& field = kColumnFields.steps[kind == 'r' ? 0 : 1];
                        std::string columns(field.width, '?');
                        std::string written(field.width, '?');
                        if (kind == 'r') {
                            format_real_field(static_cast<float>(expected.value), 8, 3, written.data());
                        } else {
                            format_integer_field(static_cast<std::int32_t>(expected.value), 4, written.data());
                        }
                        const FreeTarget column_target(field, columns.data());
                        RecordReader again = reader_of(bytes, window);
                        FreeFormatReader().read(again, std::span(&column_target, 1), false);
                        EXPECT_EQ(columns, written);
                    }
                }
            }
        }
    }
}

// The text a random value is spelled in: as a list-directed writer puts reals (nine
// significant digits, an exponent below 0.1), with an exponent, with a few decimals or none,
// an integer, or now and then a spelling the reader takes otherwise (a plus sign, leading
// zeros, a repeat, a value too long for a short scan).
std::string random_spelling(std::mt19937_64& rng, char kind) {
    const double magnitude = std::ldexp(static_cast<double>(rng() % 100000), -static_cast<int>(rng() % 24)) +
                             static_cast<double>(rng() % 10000);
    const double value = rng() % 5 == 0 ? -magnitude : magnitude;
    char text[64];
    if (kind == 'i') {
        const auto integer = static_cast<long long>(value) % (rng() % 2 == 0 ? 100000 : 1000);
        switch (rng() % 8) {
            case 0: std::snprintf(text, sizeof text, "+%lld", std::llabs(integer)); break;
            case 1: std::snprintf(text, sizeof text, "%05lld", std::llabs(integer)); break;
            case 2: std::snprintf(text, sizeof text, "2*%lld", integer); break;
            default: std::snprintf(text, sizeof text, "%lld", integer);
        }
        return text;
    }
    switch (rng() % 8) {
        case 0:
        case 1:
            std::snprintf(text, sizeof text, std::fabs(value) < 0.1 ? "%.8E" : "%#.9g", value);
            break;
        case 2:
        case 3: std::snprintf(text, sizeof text, "%.*E", static_cast<int>(rng() % 9), value); break;
        case 4: std::snprintf(text, sizeof text, "%.*f", static_cast<int>(rng() % 13), value); break;
        case 5: std::snprintf(text, sizeof text, "%.*e", static_cast<int>(rng() % 5), value / 1000); break;
        case 6: std::snprintf(text, sizeof text, "%+.20f", value); break;
        default: std::snprintf(text, sizeof text, "%.0f.", value);
    }
    return text;
}

// Runs of values one after another, the blanks between them from one to past a whole window
// of columns, now and then a tab, a comma or a record end, read into the station record's
// fields and into numbers: every value as the general rules convert its text alone, also
// through windows that hand the records out in pieces.
TEST(FreeFormatRead, RunsOfValuesReadAsEachValueAlone) {
    std::mt19937_64 rng(20270104);
    constexpr int kTargets = 3000;
    const std::string kinds = block_kinds(kTargets / 8).substr(0, kTargets);
    std::string bytes;
    std::vector<std::string> texts;
    for (int k = 0; k < kTargets; ++k) {
        const char kind = kinds[static_cast<std::size_t>(k)];
        std::string text = random_spelling(rng, kind);
        const std::size_t star = text.find('*');
        texts.push_back(star == std::string::npos ? text : text.substr(star + 1));
        if (star != std::string::npos) ++k;  // "2*v" fills this target and the next
        if (star != std::string::npos && k < kTargets) texts.push_back(texts.back());
        const std::uint64_t gap = rng() % 16;
        bytes += gap == 0 ? "\t" : gap == 1 ? "," : gap == 2 ? "\r\n" : gap == 3 ? std::string(65 + rng() % 70, ' ')
                                                                              : std::string(1 + rng() % 15, ' ');
        bytes += text;
    }
    bytes += "\r\n";
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(kTargets));
    for (std::size_t window : kWindows) {
        SCOPED_TRACE("window " + std::to_string(window));
        // Every target of the station record's fields, then every target a number.
        for (bool columns : {true, false}) {
            std::vector<std::array<char, 8>> fields(kTargets);
            Targets numbers(kinds);
            std::vector<FreeTarget> targets;
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                const LayoutStep& field = kColumnFields.steps[kinds[k] == 'r' ? 0 : 1];
                targets.push_back(columns ? FreeTarget(field, fields[k].data()) : numbers.list[k]);
            }
            RecordReader in = reader_of(bytes, window);
            ASSERT_EQ(FreeFormatReader().read(in, targets, false), FreeReadOutcome::done);
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                const GeneralReading expected = general_reading(texts[k], kinds[k]);
                ASSERT_EQ(expected.status, 0) << texts[k];
                if (!columns) {
                    EXPECT_EQ(numbers.value(k), expected.value) << texts[k];
                    continue;
                }
                std::array<char, 8> written{};
                if (kinds[k] == 'r') {
                    format_real_field(static_cast<float>(expected.value), 8, 3, written.data());
                } else {
                    format_integer_field(static_cast<std::int32_t>(expected.value), 4, written.data());
                }
                const std::size_t width = kinds[k] == 'r' ? 8 : 4;
                EXPECT_EQ(std::string(fields[k].data(), width), std::string(written.data(), width)) << texts[k];
            }
        }
    }
}

// A real with more decimals than an F8.3 field shows is rounded to thousandths from its digits
// where they are far from the halfway point between two thousandths, and from the float
// nearest to it elsewhere: either way as the field writes that float. Decimals near halfway
// points, at every magnitude the field holds (the spacing of floats grows with it), with both
// signs, four to fifteen decimals.
TEST(FreeFormatRead, RealsWithMoreDecimalsRoundInTheirFieldAsTheirFloat) {
    std::mt19937_64 rng(20270103);
    constexpr std::uint64_t kWholes[] = {0, 1, 7, 255, 256, 511, 512, 1000, 1023, 1024, 2047, 2048, 4095, 4096, 8191, 8192, 9999};
    constexpr int kTexts = 4000;
    std::string text;
    std::vector<std::string> values;
    for (int n = 0; n < kTexts; ++n) {
        const std::uint64_t whole = rng() % 2 == 0 ? kWholes[rng() % std::size(kWholes)] : rng() % 10000;
        const int decimals = 4 + static_cast<int>(rng() % 12);
        std::string fraction;
        for (int d = 0; d < 3; ++d) fraction += static_cast<char>('0' + rng() % 10);
        switch (rng() % 4) {
            case 0: {  // near the halfway point, below or above it
                const bool below = rng() % 2 == 0;
                fraction += below ? '4' : '5';
                fraction.append(static_cast<std::size_t>(decimals - 4), below ? '9' : '0');
                if (rng() % 2 == 0 && decimals > 4) fraction.back() = static_cast<char>('0' + rng() % 10);
                break;
            }
            default:
                for (int d = 3; d < decimals; ++d) fraction += static_cast<char>('0' + rng() % 10);
        }
        std::string value = rng() % 4 == 0 ? "-" : "";
        value += std::to_string(whole);
        value += '.';
        value += fraction;
        text += value;
        text += n % 10 == 9 ? "\r\n" : " ";
        values.push_back(std::move(value));
    }
    const LayoutStep& field = kColumnFields.steps[0];
    std::vector<std::array<char, 8>> columns(kTexts);
    std::vector<FreeTarget> targets;
    for (auto& c : columns) targets.emplace_back(field, c.data());
    RecordReader in = RecordReader::over_bytes(text);
    ASSERT_EQ(FreeFormatReader().read(in, targets, false), FreeReadOutcome::done);
    for (int n = 0; n < kTexts; ++n) {
        const GeneralReading expected = general_reading(values[static_cast<std::size_t>(n)], 'r');
        std::array<char, 8> written{};
        format_real_field(static_cast<float>(expected.value), 8, 3, written.data());
        EXPECT_EQ(std::string(columns[static_cast<std::size_t>(n)].data(), 8), std::string(written.data(), 8))
            << values[static_cast<std::size_t>(n)];
    }
}

}  // namespace
}  // namespace korvalen::testing
