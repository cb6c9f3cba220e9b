// Writing free-format records: the column-1 blank, texts at full length, integers in their
// shortest form and the one blank between items.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "textio/free_format.h"

namespace korvalen::testing {
namespace {

// Checks write_free by giving it item lists and comparing the complete text the RecordWriter then
// holds. Each table case pairs a function that writes one list with the record expected from it,
// and a separate test writes a record of about ten thousand characters. The two limits here give
// the longest decimal forms a 32-bit integer can take, 11 and 10 characters.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The two records whose lengths the text states; the checks guard their spelling here.
constexpr std::string_view kProjectionMismatch = " File:  2  CPMAP = AAA      CPMAP (File 1) = BBB     ";
// Counted by item: 1 + 6, then 1 + 1 for the number, 1 + 9, 8, 18 and 8 make 53. The fixed texts
// keep their trailing blanks, even at the end of the record.
static_assert(kProjectionMismatch.size() == 53);
constexpr std::string_view kExtremeBeginning =
    " File:  2  Beginning YY, JJJ, HH, SSSS =  -2147483648 2147483647 -2147483648 2147483647";
// 41 characters come before the four numbers, which take 12 + 11 + 12 + 11 with the blank ahead of
// each.
static_assert(kExtremeBeginning.size() == 87);

// The function is a plain pointer, so the lambdas in the table cannot capture anything and use
// only literals and constants of this file.
struct FreeWriteCase {
    void (*write)(RecordWriter&);
    std::string_view record;  // without its CRLF
};

TEST(FreeFormatWrite, ItemListsWriteOneRecord) {
    // A blank is put between two items when at least one is an integer; neighbouring texts are
    // joined as they are. So "File: ", 1 gives two blanks before the 1, one from the text and one
    // as separator, while " and ", "File: " gains none.
    const FreeWriteCase cases[] = {
        {[](RecordWriter& out) { write_free(out, {}); }, " "},
        {[](RecordWriter& out) { write_free(out, {"Input SURF.DAT files"}); },
         " Input SURF.DAT files"},
        {[](RecordWriter& out) { write_free(out, {5}); }, " 5"},
        {[](RecordWriter& out) { write_free(out, {-3}); }, " -3"},
        {[](RecordWriter& out) { write_free(out, {0}); }, " 0"},
        {[](RecordWriter& out) {
             write_free(out, {"Error - Map projection variables does ",
                              "not match in all input SURF.DAT files"});
         },
         " Error - Map projection variables does not match in all input SURF.DAT files"},
        {[](RecordWriter& out) {
             write_free(out, {"File: ", 2, " CPMAP = ", fixed_text<8>("AAA"), " CPMAP (File 1) = ",
                              fixed_text<8>("BBB")});
         },
         kProjectionMismatch},
        {[](RecordWriter& out) {
             write_free(out, {"File: ", 1, " Station: ", 3, " and ", "File: ", 2, " and Station: ", 5,
                              " match"});
         },
         " File:  1  Station:  3  and File:  2  and Station:  5  match"},
        {[](RecordWriter& out) { write_free(out, {"IDs = ", 100001, 100001}); },
         " IDs =  100001 100001"},
        {[](RecordWriter& out) {
             write_free(out, {"File: ", 1, "Starting yr,jul day,hr,sec = ", 2013, 1, 1, 0});
         },
         " File:  1 Starting yr,jul day,hr,sec =  2013 1 1 0"},
        {[](RecordWriter& out) { write_free(out, {"EOF encountered prematurely on File: ", 3}); },
         " EOF encountered prematurely on File:  3"},
        {[](RecordWriter& out) {
             write_free(out, {"File: ", 2, " Beginning YY, JJJ, HH, SSSS = ", kMin, kMax, kMin, kMax});
         },
         kExtremeBeginning},
    };
    for (const FreeWriteCase& c : cases) {
        // A new writer for each case, so the text and the count below cover one record.
        RecordWriter out;
        c.write(out);
        EXPECT_EQ(out.text(), std::string(c.record) + "\r\n");  // never split
        EXPECT_EQ(out.records_written(), 1) << c.record;
    }
}

TEST(FreeFormatWrite, ARecordHasNoLengthLimit) {
    RecordWriter out;
    std::string long_text(5000, 'x');
    // The expected size is 1 + 5000 + 3 + 5000 characters and the CRLF, 10006 in all.
    write_free(out, {std::string_view(long_text), 7, std::string_view(long_text)});
    // Compared inside EXPECT_TRUE, so a mismatch does not print both long texts.
    EXPECT_TRUE(out.text() == " " + long_text + " 7 " + long_text + "\r\n");
}

}  // namespace
}  // namespace korvalen::testing
