// Record boundaries: how bytes split into records on reading, from memory and from a file,
// and the CRLF that ends every written record.

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/run_harness.h"
#include "textio/record_reader.h"
#include "textio/record_writer.h"

namespace korvalen::testing {
namespace {

// Also checks that the character past each record is a carriage return or a line feed: the
// free-format scans stop at it instead of testing for the record end.
std::vector<std::string> all_records(RecordReader& in) {
    std::vector<std::string> records;
    std::string_view record;
    while (in.next_record(record)) {
        char past = record.data()[record.size()];
        EXPECT_TRUE(past == '\r' || past == '\n') << "after record " << records.size() + 1;
        records.emplace_back(record);
    }
    return records;
}

// Lines of 'x' of the given lengths, each ended by `line_end`.
std::string lines_of_lengths(std::initializer_list<std::size_t> lengths, const char* line_end = "\r\n") {
    std::string bytes;
    for (std::size_t length : lengths) bytes += std::string(length, 'x') + line_end;
    return bytes;
}

// Every character but the carriage return and the line feed, after `lead` of 'x': the text of
// one record, which none of them ends.
std::string every_other_character(std::size_t lead) {
    std::string text(lead, 'x');
    for (int c = 0; c < 256; ++c) {
        if (c != '\r' && c != '\n') text += static_cast<char>(c);
    }
    return text;
}

struct SplitCase {
    const char* reason;
    std::string bytes;
    std::vector<std::string> records;
};

const std::vector<SplitCase>& split_cases() {
    static const std::vector<SplitCase> cases = {
        {"CRLF line ends", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"LF line ends read the same", "ab\ncd\n", {"ab", "cd"}},
        {"a lone CR ends the record; the rest of its line is in no record", "ab\rcd\nef\n",
         {"ab", "ef"}},
        {"several CRs before the LF", "ab\r\r\ncd", {"ab", "cd"}},
        {"a last line without a line end is a record", "ab\ncd", {"ab", "cd"}},
        {"a last line holding only a CR is an empty record", "ab\n\r", {"ab", ""}},
        {"empty lines are empty records", "\n\r\n\nx\n", {"", "", "", "x"}},
        {"an empty file has no record", "", {}},
        {"a tab is an ordinary character", "a\tb\n", {"a\tb"}},
        // The end of a line is looked for in its first 64 characters at once, then beyond.
        {"line ends at every distance from the line start", lines_of_lengths({0, 15, 16, 17, 63, 64, 65, 200}),
         {"", std::string(15, 'x'), std::string(16, 'x'), std::string(17, 'x'), std::string(63, 'x'),
          std::string(64, 'x'), std::string(65, 'x'), std::string(200, 'x')}},
        {"LF line ends at every distance from the line start", lines_of_lengths({62, 63, 64, 0, 65}, "\n"),
         {std::string(62, 'x'), std::string(63, 'x'), std::string(64, 'x'), "", std::string(65, 'x')}},
        {"a lone CR past column 64 ends its record", std::string(70, 'x') + "\rrest\ny",
         {std::string(70, 'x'), "y"}},
        {"a lone CR early in a line whose LF comes past column 64", "ab\r" + std::string(80, 'c') + "\nz",
         {"ab", "z"}},
        // Past the first 64, the end is looked for 64 characters at a time.
        {"line ends around each 64 characters further on", lines_of_lengths({127, 128, 129, 191, 192, 193}, "\n"),
         {std::string(127, 'x'), std::string(128, 'x'), std::string(129, 'x'), std::string(191, 'x'),
          std::string(192, 'x'), std::string(193, 'x')}},
        {"no other character ends a record", every_other_character(70) + "\r\n" + every_other_character(1) + "\ny",
         {every_other_character(70), every_other_character(1), "y"}},
        {"a lone CR far into a line", std::string(150, 'x') + "\r" + std::string(100, 'c') + "\nz",
         {std::string(150, 'x'), "z"}},
    };
    return cases;
}

TEST(RecordStream, BytesInMemorySplitIntoRecords) {
    for (const SplitCase& c : split_cases()) {
        RecordReader in = RecordReader::over_bytes(c.bytes);
        EXPECT_EQ(all_records(in), c.records) << c.reason;
        EXPECT_EQ(in.record_number(), static_cast<std::int64_t>(c.records.size())) << c.reason;
    }
}

TEST(RecordStream, FilesSplitLikeBytesInMemory) {
    ScratchDir dir;
    for (const SplitCase& c : split_cases()) {
        dir.write("in.txt", c.bytes);
        RecordReader in((dir.path() / "in.txt").string(), "test file");
        EXPECT_EQ(all_records(in), c.records) << c.reason;
    }
}

TEST(RecordStream, RecordsLongerThanTheReadBlock) {
    constexpr std::size_t kBlock = RecordReader::kBlockSize;
    std::string long_record;
    for (std::size_t i = 0; i < 2 * kBlock + 12345; ++i) long_record += static_cast<char>('a' + i % 26);
    // The first record's CR is the last byte of the first block, its LF the first byte of
    // the next one.
    std::string to_block_end(kBlock - 1, 'z');
    std::string bytes = to_block_end + "\r\n" + long_record + "\r\nlast";
    ScratchDir dir;
    dir.write("long.txt", bytes);
    RecordReader in((dir.path() / "long.txt").string(), "long file");
    std::vector<std::string> records = all_records(in);
    ASSERT_EQ(records.size(), 3U);
    EXPECT_TRUE(records[0] == to_block_end) << "record of " << records[0].size() << " characters";
    EXPECT_TRUE(records[1] == long_record) << "record of " << records[1].size() << " characters";
    EXPECT_EQ(records[2], "last");
}

// Lines of every length up to more than a read block, with every kind of line end, land
// across block ends in every way: a file must still split as the same bytes in memory do.
TEST(RecordStream, RecordsAcrossReadBlocksSplitLikeBytesInMemory) {
    constexpr std::size_t kBlock = RecordReader::kBlockSize;
    const char* const kLineEnds[] = {"\r\n", "\n", "\r", "\r\r\n", "\rtail of the line\n"};
    std::mt19937_64 rng(7);
    ScratchDir dir;
    for (int text = 0; text < 20; ++text) {
        std::string bytes;
        while (bytes.size() < 4 * kBlock) {
            std::size_t length = rng() % 4 == 0 ? rng() % (kBlock + 100) : rng() % 200;
            bytes += std::string(length, static_cast<char>('a' + rng() % 26));
            bytes += kLineEnds[rng() % std::size(kLineEnds)];
        }
        if (text % 2 == 1) bytes.resize(bytes.size() - 1 - rng() % 50);  // cut inside a line
        RecordReader memory = RecordReader::over_bytes(bytes);
        dir.write("in.txt", bytes);
        RecordReader file((dir.path() / "in.txt").string(), "test file");
        std::vector<std::string> from_memory = all_records(memory);
        std::vector<std::string> from_file = all_records(file);
        EXPECT_TRUE(from_file == from_memory) << "text " << text << ": " << from_file.size() << " records from the file, "
                                              << from_memory.size() << " from memory";
    }
}

// A reader moved in the middle of its text, into a new reader and then over another one,
// reads on from where it was, as the inputs of a run do when their list grows: a file and
// bytes taken through a window alike, with a line cut across the read blocks.
TEST(RecordStream, AMovedReaderReadsOnWhereItWas) {
    constexpr std::size_t kBlock = RecordReader::kBlockSize;
    const std::string bytes = lines_of_lengths({10, kBlock - 5, 3, kBlock + 7, 0, 40}) + "last";
    RecordReader whole = RecordReader::over_bytes(bytes);
    const std::vector<std::string> expected = all_records(whole);
    ScratchDir dir;
    dir.write("in.txt", bytes);
    for (bool from_file : {true, false}) {
        RecordReader first = from_file ? RecordReader((dir.path() / "in.txt").string(), "test file")
                                       : RecordReader::over_bytes_in_window(bytes, 2 * kBlock + 64);
        std::string_view record;
        std::vector<std::string> records;
        for (int i = 0; i < 2 && first.next_record(record); ++i) records.emplace_back(record);
        RecordReader second(std::move(first));
        ASSERT_TRUE(second.next_record(record));
        records.emplace_back(record);
        RecordReader third = RecordReader::over_bytes("another text\r\n");
        third = std::move(second);
        for (const std::string& rest : all_records(third)) records.push_back(rest);
        EXPECT_EQ(records, expected) << (from_file ? "a file" : "bytes through a window");
        EXPECT_EQ(third.record_number(), static_cast<std::int64_t>(expected.size()));
    }
}

// A record longer than the window comes in pieces, each ended by a carriage return or a
// line feed; joined, they are the record, and the columns before each piece are those of
// the pieces before it.
std::vector<std::string> all_records_in_pieces(RecordReader& in) {
    std::vector<std::string> records;
    std::string_view piece;
    while (in.next_record(piece)) {
        std::string record(piece);
        while (in.record_continues()) {
            EXPECT_EQ(piece.data()[piece.size()], '\n') << "after a piece of record " << records.size() + 1;
            EXPECT_TRUE(in.more_of_record(piece, 0));
            EXPECT_EQ(in.columns_before_piece(), record.size());
            record += piece;
        }
        char past = piece.data()[piece.size()];
        EXPECT_TRUE(past == '\r' || past == '\n') << "after record " << records.size() + 1;
        EXPECT_FALSE(in.more_of_record(piece, 0));
        records.push_back(std::move(record));
    }
    return records;
}

TEST(RecordStream, RecordsLongerThanTheWindowComeInPiecesThatJoinToThem) {
    const char* const kLineEnds[] = {"\r\n", "\n", "\r", "\r\r\n", "\rtail of the line\n"};
    std::mt19937_64 rng(11);
    for (std::size_t window : {std::size_t{7}, std::size_t{64}, std::size_t{1000}}) {
        for (int text = 0; text < 10; ++text) {
            std::string bytes;
            while (bytes.size() < 20 * window) {
                std::size_t length = rng() % 3 == 0 ? rng() % (4 * window) : rng() % window;
                bytes += std::string(length, static_cast<char>('a' + rng() % 26));
                bytes += kLineEnds[rng() % std::size(kLineEnds)];
            }
            if (text % 2 == 1) bytes.resize(bytes.size() - 1 - rng() % 5);  // cut inside a line
            RecordReader whole = RecordReader::over_bytes(bytes);
            RecordReader windowed = RecordReader::over_bytes_in_window(bytes, window);
            std::vector<std::string> expected = all_records(whole);
            EXPECT_TRUE(all_records_in_pieces(windowed) == expected) << "window " << window << ", text " << text;
            EXPECT_EQ(windowed.record_number(), static_cast<std::int64_t>(expected.size()));
        }
    }
}

// A piece may carry the end of the one before into its start, as a value cut by the end of
// a piece is read whole.
TEST(RecordStream, APieceCarriesTheEndOfThePieceBefore) {
    RecordReader in = RecordReader::over_bytes_in_window("abcdefghijklmnopqrstuvwxyz\r\nnext", 10);
    std::string_view piece;
    ASSERT_TRUE(in.next_record(piece));
    EXPECT_EQ(piece, "abcdefghij");
    ASSERT_TRUE(in.more_of_record(piece, 3));
    EXPECT_EQ(piece, "hijklmnopq");
    EXPECT_EQ(in.columns_before_piece(), 7U);
    ASSERT_TRUE(in.more_of_record(piece, 0));
    EXPECT_EQ(piece, "rstuvwxyz");
    EXPECT_FALSE(in.record_continues());
    ASSERT_TRUE(in.next_record(piece));
    EXPECT_EQ(piece, "next");
    EXPECT_EQ(in.record_number(), 2);
}

// What is left of a record in pieces, and what follows a lone carriage return, is passed
// over without being held: the next record is the one after the line feed.
TEST(RecordStream, TheRestOfALongRecordAndOfALineAfterACarriageReturnIsSkipped) {
    const std::string bytes = std::string(100, 'a') + "\r" + std::string(100, 'b') + "\n" + std::string(50, 'c') +
                              "\n" + std::string(30, 'd') + "\rx";
    RecordReader in = RecordReader::over_bytes_in_window(bytes, 16);
    std::string_view piece;
    ASSERT_TRUE(in.next_record(piece));
    EXPECT_EQ(piece, std::string(16, 'a'));
    EXPECT_TRUE(in.record_continues());
    ASSERT_TRUE(in.next_record(piece));
    EXPECT_EQ(piece, std::string(16, 'c'));
    ASSERT_TRUE(in.next_record(piece));
    EXPECT_EQ(piece, std::string(16, 'd'));
    EXPECT_FALSE(in.next_record(piece));
    EXPECT_EQ(in.record_number(), 3);
}

TEST(RecordStream, EveryWrittenRecordEndsWithCrLf) {
    RecordWriter memory;
    memory.begin_record();
    memory.put("ab ");
    memory.end_record();
    memory.begin_record();
    memory.end_record();
    EXPECT_EQ(memory.text(), "ab \r\n\r\n");
    EXPECT_EQ(memory.records_written(), 2);

    ScratchDir dir;
    std::string longer_than_the_buffer(3 * 1024 * 1024 + 7, 'q');
    RecordWriter file((dir.path() / "out.txt").string(), "output file", nullptr);
    file.begin_record();
    file.put("ab ");
    file.end_record();
    file.begin_record();
    file.put(longer_than_the_buffer);
    file.end_record();
    file.close();
    EXPECT_TRUE(dir.read("out.txt") == "ab \r\n" + longer_than_the_buffer + "\r\n");
}

// Records laid end to end, each `Length` characters of their own, written as one run of
// `count` records and then a record after it: each comes out on a line of its own, across
// the ends of the batches a file and memory write in.
template <std::size_t Length>
void expect_records_ending_on_lines(std::size_t count) {
    std::mt19937_64 rng(Length * 1000 + count);
    std::string end_to_end;
    std::string lines;
    for (std::size_t r = 0; r < count; ++r) {
        std::string record(Length, ' ');
        for (char& c : record) c = static_cast<char>('!' + rng() % 90);
        end_to_end += record;
        lines += record + "\r\n";
    }
    lines += "after\r\n";
    ScratchDir dir;
    RecordWriter memory;
    RecordWriter file((dir.path() / "out.txt").string(), "output file", nullptr);
    for (RecordWriter* out : {&memory, &file}) {
        out->put_records_ending<Length>(end_to_end);
        out->begin_record();
        out->put("after");
        out->end_record();
    }
    file.close();
    EXPECT_TRUE(memory.text() == lines) << count << " records of " << Length << " characters in memory";
    EXPECT_TRUE(dir.read("out.txt") == lines) << count << " records of " << Length << " characters to a file";
}

// Records of every length the copies take in vectors and those about it, one of them alone
// and runs past a batch.
TEST(RecordStream, RecordsLaidEndToEndAreWrittenALineEach) {
    const std::size_t kPastABatch = RecordWriter::kBatchSize / 30 + 7;
    for (std::size_t count : {std::size_t{1}, std::size_t{2}, kPastABatch}) {
        expect_records_ending_on_lines<31>(count);
        expect_records_ending_on_lines<32>(count);
        expect_records_ending_on_lines<56>(count);
        expect_records_ending_on_lines<62>(count);
        expect_records_ending_on_lines<63>(count);
        expect_records_ending_on_lines<64>(count);
    }
}

TEST(RecordStream, AFileThatReceivesNoRecordIsUntouched) {
    ScratchDir dir;
    dir.write("out.txt", "earlier\r\n");
    {
        RecordWriter file((dir.path() / "out.txt").string(), "output file", nullptr);
        file.close();
    }
    EXPECT_EQ(dir.read("out.txt"), "earlier\r\n");
}

}  // namespace
}  // namespace korvalen::testing
