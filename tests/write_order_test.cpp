// The list file follows the output: both writers send in large batches, the list only after
// the output, and a failed output send leaves the list with exactly the records written
// before the first output record that may be missing.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/run_failure.h"
#include "support/run_harness.h"
#include "textio/record_writer.h"

namespace korvalen::testing {
namespace {

// An output and a list writer in the roles the run gives them.
struct RunWriters {
    WriteOrder order;
    RecordWriter list;
    RecordWriter output;

    RunWriters(const std::string& list_path, const std::string& output_path)
        : list(list_path, "list file", &order), output(output_path, "output file", &order) {
        order.follower = &list;
        order.leader = &output;
    }
};

void write_record(RecordWriter& out, const std::string& text) {
    out.begin_record();
    out.put(text);
    out.end_record();
}

// The message of the RunFailure that `action` raises, or "" when it raises none.
std::string failure_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const RunFailure& failure) {
        return failure.what();
    }
    return "";
}

TEST(WriteOrder, TheListSendsOnlyAfterTheOutputAndKeepsNoRecordOfAFailedOutputBatch) {
    ScratchDir dir;
    const std::string list_path = (dir.path() / "list.txt").string();
    {
        RunWriters files(list_path, "/dev/full");
        write_record(files.list, "L1");
        write_record(files.output, "O1");
        write_record(files.list, "L2");
        write_record(files.output, "O2");
        write_record(files.list, "L3");
        // The list closed first still sends the output before itself; the output's failure
        // cuts it back to the records written before O1.
        const std::string message = failure_message([&] { files.list.close(); });
        EXPECT_NE(message.find("output file (records from 1 on"), std::string::npos) << message;
        EXPECT_EQ(failure_message([&] { files.list.close(); }), "");
        EXPECT_EQ(failure_message([&] { files.output.close(); }), "");
        EXPECT_EQ(files.list.records_written(), 1);
    }
    EXPECT_EQ(dir.read("list.txt"), "L1\r\n");
}

TEST(WriteOrder, AFailedListLeavesTheOutputWhole) {
    ScratchDir dir;
    const std::string output_path = (dir.path() / "out.txt").string();
    {
        RunWriters files("/dev/full", output_path);
        write_record(files.list, "L1");
        write_record(files.output, "O1");
        write_record(files.list, "L2");
        EXPECT_NE(failure_message([&] { files.list.flush(); }).find("list file"), std::string::npos);
        write_record(files.output, "O2");
        EXPECT_EQ(failure_message([&] { files.output.close(); }), "");
    }
    EXPECT_EQ(dir.read("out.txt"), "O1\r\nO2\r\n");
}

// Runs `scenario` in a child process whose files are limited to `limit` bytes, like a device
// that fills up: a write beyond the limit fails instead of ending the process. The exit
// status is 0 when the scenario returns true.
int run_with_file_size_limit(rlim_t limit, const std::function<bool()>& scenario) {
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit file_size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(126);
        _exit(scenario() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WriteOrder, AFailedOutputBatchCutsTheListBackToWhereItsFirstRecordBegan) {
    ScratchDir dir;
    const std::string list_path = (dir.path() / "list.txt").string();
    const std::string output_path = (dir.path() / "out.txt").string();
    // O3 runs over a batch, half as long again: the batch of O2 and the start of O3 fits in
    // the limit, the batch from the rest of O3 on only in part.
    const std::string piece(1024, 'x');
    constexpr int kPieces = RecordWriter::kBatchSize * 3 / 2 / 1024;
    constexpr rlim_t kLimit = RecordWriter::kBatchSize + 64 * 1024;
    int status = run_with_file_size_limit(kLimit, [&] {
        RunWriters files(list_path, output_path);
        write_record(files.list, "L1");
        write_record(files.output, "O1");
        files.output.flush();
        write_record(files.list, "L2");
        write_record(files.output, "O2");
        write_record(files.list, "L3");
        files.output.begin_record();
        for (int i = 0; i < kPieces; ++i) files.output.put(piece);
        files.output.end_record();
        write_record(files.list, "L4");
        write_record(files.output, "O4");
        write_record(files.list, "L5");
        const std::string message = failure_message([&] { files.output.close(); });
        files.list.close();
        return message.find("output file (records from 3 on") != std::string::npos;
    });
    EXPECT_EQ(status, 0);
    // The list ends with L3, the last record written before O3 began, and the output is cut
    // back to the records before O3, the part of O3 it took removed.
    EXPECT_EQ(dir.read("list.txt"), "L1\r\nL2\r\nL3\r\n");
    EXPECT_EQ(dir.read("out.txt"), "O1\r\nO2\r\n");
}

TEST(WriteOrder, ABatchEndingWithARecordKeepsTheListRecordsWrittenBeforeTheNextOne) {
    ScratchDir dir;
    const std::string list_path = (dir.path() / "list.txt").string();
    const std::string output_path = (dir.path() / "out.txt").string();
    // O1 fills the first batch to its last character, which is all the limit takes.
    const std::string o1(RecordWriter::kBatchSize - 2, 'x');
    int status = run_with_file_size_limit(RecordWriter::kBatchSize, [&] {
        RunWriters files(list_path, output_path);
        write_record(files.list, "L1");
        write_record(files.output, o1);
        write_record(files.list, "L2");
        write_record(files.output, "O2");
        write_record(files.list, "L3");
        const std::string message = failure_message([&] { files.output.close(); });
        files.list.close();
        return message.find("output file (records from 2 on") != std::string::npos;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("list.txt"), "L1\r\nL2\r\n");
    EXPECT_EQ(dir.read("out.txt"), o1 + "\r\n");
}

// A run of records written in one call, laid out with their line ends or end to end without
// them: the output keeps the records of the run that the batch before the failed one took
// whole, the diagnostic names the first it lost, and the list keeps what was written before
// the run began.
TEST(WriteOrder, AFailedBatchInARunOfRecordsKeepsTheRecordsEarlierBatchesTookWhole) {
    constexpr int kRecords = 65536;  // two batches and more of eight characters a line
    std::string lines;
    std::string ends_apart;
    for (int r = 0; r < kRecords; ++r) {
        lines += "abcdef\r\n";
        ends_apart += "abcdef";
    }
    // The first batch holds O1 and 32767 lines of the run whole, and the start of the next.
    constexpr int kWhole = (static_cast<int>(RecordWriter::kBatchSize) - 4) / 8;
    std::string kept = "O1\r\n";
    for (int r = 0; r < kWhole; ++r) kept += "abcdef\r\n";
    for (const bool with_ends : {true, false}) {
        SCOPED_TRACE(with_ends ? "records with their line ends" : "records end to end");
        ScratchDir dir;
        const std::string list_path = (dir.path() / "list.txt").string();
        const std::string output_path = (dir.path() / "out.txt").string();
        int status = run_with_file_size_limit(RecordWriter::kBatchSize + 64 * 1024, [&] {
            RunWriters files(list_path, output_path);
            write_record(files.list, "L1");
            write_record(files.output, "O1");
            write_record(files.list, "L2");
            // The second batch fails while the run is written.
            const std::string message = failure_message([&] {
                if (with_ends) {
                    files.output.put_records(lines, 8);
                } else {
                    files.output.put_records_ending<6>(ends_apart);
                }
            });
            files.output.close();
            files.list.close();
            return message.find("output file (records from " + std::to_string(kWhole + 2) + " on") !=
                   std::string::npos;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(dir.read("list.txt"), "L1\r\nL2\r\n");
        EXPECT_TRUE(dir.read("out.txt") == kept);
    }
}

}  // namespace
}  // namespace korvalen::testing
