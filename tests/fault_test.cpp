// Runs on bad input and failing files: whatever comes in, the run ends in one of its defined
// ways (exit status 0 with its message, or 4, 8 or 12 with a diagnostic that names the file,
// the record and the field), and the list and output files keep exactly the records
// written before the end.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "header/surf_types.h"
#include "support/run_harness.h"
#include "support/run_records.h"
#include "support/surf_fixture.h"
#include "textio/record_reader.h"
#include "textio/record_writer.h"

namespace korvalen::testing {
namespace {

const Stamp kFirstPeriod{2013, 1, 1, 0, 2013, 1, 2, 0};
const Stamp kSecondPeriod{2013, 1, 2, 0, 2013, 1, 3, 0};

// A valid input with one station (ID 72530) and no data block yet.
SurfInput one_station_input(std::string data = {}) {
    SurfInput input;
    input.label = "fault test";
    input.period = {2013, 1, 1, 0, 2013, 1, 3, 0};
    input.station_ids = {72530};
    input.data = std::move(data);
    return input;
}

// Writes in1.dat and a control file that names it and `output`, then runs.
RunResult run_with_output(const ScratchDir& dir, const SurfInput& input, const std::string& output) {
    dir.write("in1.dat", surf_file(input));
    dir.write("korvalen.inp", control_file({"in1.dat"}, output));
    return dir.run();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool mentions(const RunResult& result, const std::string& text) {
    return result.standard_error.find(text) != std::string::npos;
}

// The first `count` records.
Records first(const Records& records, std::size_t count) {
    return Records(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(count));
}

// The program's records of a successful merge of one input, in the list file.
Records merged_list(const SurfInput& input, const Stamp& last) {
    return list_opening({"in1.dat"}) + header_echo(combined_header({input})) + end_report(last);
}

TEST(FailingFiles, OutputOnAFullDeviceKeepsTheListRecordsWrittenBeforeIt) {
    ScratchDir dir;
    RunResult result = run_with_output(dir, one_station_input(), "/dev/full");
    EXPECT_EQ(result.exit_status, 12);
    EXPECT_TRUE(mentions(result, "\"/dev/full\"")) << result.standard_error;
    EXPECT_TRUE(mentions(result, "records from 1 on")) << result.standard_error;
    // The output's first record fails, so nothing of the header echo that follows it.
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list_opening({"in1.dat"}, "/dev/full")));
    EXPECT_EQ(result.standard_output, "");
}

// A run of the native program as a child of this test, and the largest resident size the
// child reached, in bytes.
struct NativeRun {
    RunResult result;
    long long peak_bytes = 0;
};

// Starts the native program in `dir`, its standard input from /dev/null, its standard output
// and error into files there and SIGPIPE at its default action; `prepare` runs in the child
// just before the program, to set up what the case needs.
pid_t start_program(const ScratchDir& dir, const std::function<void()>& prepare = [] {}) {
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        int input = open("/dev/null", O_RDONLY);
        int output = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int error = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0 || error < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
            dup2(error, 2) < 0) {
            _exit(126);
        }
        signal(SIGPIPE, SIG_DFL);
        prepare();
        exec_built_program();
        _exit(127);
    }
    return child;
}

// Waits for the program to end. One ended by a signal has the status a shell shows for it,
// 128 and the signal's number.
NativeRun wait_for_program(const ScratchDir& dir, pid_t child) {
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    NativeRun run;
    if (WIFEXITED(status)) run.result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.result.exit_status = 128 + WTERMSIG(status);
    run.result.standard_output = dir.read(".stdout").value_or("");
    run.result.standard_error = dir.read(".stderr").value_or("");
    run.peak_bytes = static_cast<long long>(usage.ru_maxrss) * 1024;
    return run;
}

// Runs the native program in `dir`, its standard input the file `standard_input` there (or
// none), with every file it writes limited to `file_size_limit` bytes, like a device that
// fills up: a write beyond the limit fails instead of ending the process.
NativeRun run_natively(const ScratchDir& dir, const char* standard_input = nullptr,
                       rlim_t file_size_limit = RLIM_INFINITY) {
    return wait_for_program(dir, start_program(dir, [&] {
        if (standard_input != nullptr) {
            int input = open(standard_input, O_RDONLY);
            if (input < 0 || dup2(input, 0) < 0) _exit(126);
        }
        signal(SIGXFSZ, SIG_IGN);
        rlimit file_size{file_size_limit, file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(126);
    }));
}

bool runs_natively() {
    const char* command = std::getenv("KORVALEN_RUN");
    return command == nullptr || *command == '\0';
}

bool has_ended(pid_t child) {
    siginfo_t info{};
    const int found = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
    return found == 0 && info.si_pid != 0;
}

// Polls `condition` every millisecond for up to ten seconds, while the program runs.
bool comes_true(pid_t child, const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 10000 && !has_ended(child); ++attempt) {
        if (condition()) return true;
        usleep(1000);
    }
    return false;
}

void write_whole(int handle, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        ssize_t put = write(handle, bytes.data() + at, bytes.size() - at);
        ASSERT_GT(put, 0);
        at += static_cast<std::size_t>(put);
    }
}

// One input of `stations` stations (IDs from 72530) and `periods` data blocks, whose sample
// values all fit their fields; `blocks` receives the blocks.
SurfInput input_of_periods(std::int32_t stations, int periods, std::vector<DataBlock>& blocks) {
    SurfInput input = one_station_input();
    for (std::int32_t id = 72531; id < 72530 + stations; ++id) input.station_ids.push_back(id);
    for (int period = 1; period <= periods; ++period) {
        Stamp stamp{2013, period, 1, 0, 2013, period, 2, 0};
        blocks.push_back(sample_block(1, stations, period, stamp));
        input.data += block_text(blocks.back());
    }
    return input;
}

TEST(FailingFiles, OutputFillingTheDeviceMidRunKeepsTheRecordsBeforeTheFailure) {
    if (!runs_natively()) GTEST_SKIP() << "needs the native program, to limit its file size";
    // Past the output's first batch, which holds the header: the write that fails is of the
    // second batch, well into the data blocks, and takes a part of it.
    constexpr rlim_t kLimit = RecordWriter::kBatchSize + 64 * 1024;
    ScratchDir dir;
    // 32 stations and 800 periods: about 1.5 MB of data blocks.
    std::vector<DataBlock> blocks;
    const SurfInput input = input_of_periods(32, 800, blocks);
    dir.write("in1.dat", surf_file(input));
    dir.write("korvalen.inp", control_file({"in1.dat"}, "out.dat"));
    RunResult result = run_natively(dir, nullptr, kLimit).result;

    EXPECT_EQ(result.exit_status, 12);
    EXPECT_TRUE(mentions(result, "output file \"out.dat\"")) << result.standard_error;
    // The diagnostic names the first record missing, the one the failed batch began inside,
    // and the output is cut back to the records before it, the failed batch's part removed.
    // The list keeps the records written before that one, the header echo among them, and
    // drops the end-of-run report written after it.
    const Records header = combined_header({input});
    const Records whole_output = header + block_records(blocks);
    const std::string marker = "records from ";
    std::size_t at = result.standard_error.find(marker);
    ASSERT_NE(at, std::string::npos) << result.standard_error;
    const std::size_t first_missing = std::stoul(result.standard_error.substr(at + marker.size()));
    ASSERT_GT(first_missing, header.size());
    ASSERT_LE(first_missing, whole_output.size());
    const std::optional<std::string> output = dir.read("out.dat");
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, crlf_text(first(whole_output, first_missing - 1)));
    // The first batch ends inside the record that the cut takes away.
    EXPECT_LE(output->size(), RecordWriter::kBatchSize);
    EXPECT_GT(output->size() + StationRecords::kRecordSize, RecordWriter::kBatchSize);
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list_opening({"in1.dat"}) + header_echo(header)));
}

// Whether the process is waiting in a read of a pipe or FIFO, as the kernel shows it.
bool waits_in_pipe_read(pid_t child) {
    return read_file("/proc/" + std::to_string(child) + "/wchan").find("pipe_read") != std::string::npos;
}

TEST(FailingFiles, OutputNameMadeALinkToAnInputWhileTheRunWaitsIsNeverWrittenThrough) {
    if (!runs_natively()) GTEST_SKIP() << "needs the native program, to feed it through a FIFO";
    ScratchDir dir;
    const SurfInput first = one_station_input(block_text(sample_block(1, 1, 1, kFirstPeriod)));
    SurfInput second = first;
    second.station_ids = {72531};
    second.data = block_text(sample_block(2, 1, 1, kFirstPeriod));
    const std::string second_text = surf_file(second);
    const std::filesystem::path fifo_path = dir.path() / "in1.fifo";
    ASSERT_EQ(mkfifo(fifo_path.c_str(), 0644), 0);
    dir.write("in2.dat", second_text);
    dir.write("out.dat", "earlier output\r\n");
    dir.write("korvalen.inp", control_file({"in1.fifo", "in2.dat"}, "out.dat"));
    // Held open for reading and writing, the FIFO lets the run open every file and then
    // wait for input 1's first record.
    const int fifo = open(fifo_path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    const pid_t program = start_program(dir);
    const bool waited = comes_true(program, [&] { return waits_in_pipe_read(program); });
    // While it waits, the output's name becomes a link to input 2.
    std::filesystem::remove(dir.path() / "out.dat");
    std::filesystem::create_symlink("in2.dat", dir.path() / "out.dat");
    write_whole(fifo, surf_file(first));
    close(fifo);
    RunResult result = wait_for_program(dir, program).result;

    ASSERT_TRUE(waited) << "the run never waited on input 1: " << result.standard_error;
    // The file opened as the output is written, not the input the name now leads to.
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(dir.read("in2.dat"), second_text);
    const Records header = combined_header({first, second});
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"),
                              list_opening({"in1.fifo", "in2.dat"}) + header_echo(header) + end_report(kFirstPeriod)));
}

TEST(FailingFiles, OutputFifoWhoseReaderGoesAwayIsAWriteFailure) {
    if (!runs_natively()) GTEST_SKIP() << "needs the native program, to write it into a FIFO";
    ScratchDir dir;
    // Far more output than a pipe holds, so the run cannot end before its reader is gone.
    std::vector<DataBlock> blocks;
    dir.write("in1.dat", surf_file(input_of_periods(32, 800, blocks)));
    dir.write("korvalen.inp", control_file({"in1.dat"}, "out.fifo"));
    const std::filesystem::path fifo_path = dir.path() / "out.fifo";
    ASSERT_EQ(mkfifo(fifo_path.c_str(), 0644), 0);
    const int reader = open(fifo_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const pid_t program = start_program(dir);
    // The reader goes away, having read a byte at most, once the run has opened the FIFO: a
    // read then finds a writer (no end of file) whether or not bytes have come.
    const bool opened = comes_true(program, [&] {
        char byte = 0;
        return read(reader, &byte, 1) != 0;
    });
    close(reader);
    RunResult result = wait_for_program(dir, program).result;

    ASSERT_TRUE(opened) << "the run never opened its output: " << result.standard_error;
    EXPECT_EQ(result.exit_status, 12);
    EXPECT_TRUE(mentions(result, "cannot write output file \"out.fifo\"")) << result.standard_error;
    // The list keeps what it has: at least the banner and the echo of the names.
    const std::optional<std::string> list = dir.read("korvalen.lst");
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->starts_with(crlf_text(list_opening({"in1.dat"}, "out.fifo")))) << *list;
}

TEST(FailingFiles, NameRequestOnAStandardOutputNobodyReadsIsAWriteFailure) {
    if (!runs_natively()) GTEST_SKIP() << "needs the native program, to give it an unread standard output";
    ScratchDir dir;
    dir.write("in1.dat", surf_file(one_station_input()));
    dir.write("korvalen.inp", control_file({""}, "out.dat"));
    dir.write("answer.txt", "in1.dat\n");
    RunResult result = wait_for_program(dir, start_program(dir, [] {
        int answer = open("answer.txt", O_RDONLY);
        int ends[2];
        if (answer < 0 || dup2(answer, 0) < 0 || pipe(ends) != 0) _exit(126);
        close(ends[0]);
        if (dup2(ends[1], 1) < 0) _exit(126);
    })).result;
    EXPECT_EQ(result.exit_status, 12);
    EXPECT_TRUE(mentions(result, "standard output")) << result.standard_error;
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list_opening({""})));
    EXPECT_FALSE(dir.exists("out.dat"));
}

// A run started without some of its standard streams: no file of the run may take their
// numbers, or the diagnostic would be written into the list file, and the name request
// answered from the control file's own text.
struct AbsentStreamsCase {
    const char* name;
    std::vector<int> closed;
    std::string control;
    int exit_status;
    Records list;
};

void PrintTo(const AbsentStreamsCase& c, std::ostream* out) { *out << c.name; }

// A blank input name, and after the output name more text than the control file's reader
// holds: the name request must not take its rest as an answer.
std::string control_with_a_long_tail() {
    return control_file({""}, "out.dat") + std::string(RecordReader::kWindowSize, 'q') + "\r\n";
}

class AbsentStandardStreams : public ::testing::TestWithParam<AbsentStreamsCase> {};

TEST_P(AbsentStandardStreams, TakeNoFileOfTheRun) {
    if (!runs_natively()) GTEST_SKIP() << "needs the native program, to start it without standard streams";
    const AbsentStreamsCase& c = GetParam();
    ScratchDir dir;
    dir.write("in1.dat", surf_file(one_station_input()));
    dir.write("korvalen.inp", c.control);
    RunResult result = wait_for_program(dir, start_program(dir, [&] {
        for (int number : c.closed) close(number);
    })).result;
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), c.list));
    EXPECT_FALSE(dir.exists("out.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AbsentStandardStreams,
    ::testing::Values(
        // Without them the control file would take 1 and the list file 2.
        AbsentStreamsCase{"NoStandardOutputOrError", {1, 2}, control_file({"in1.dat", "in2.dat"}, "out.dat"), 8,
                          list_opening({"in1.dat", "in2.dat"})},
        // Without it the control file would take 0, and the request would read its tail.
        AbsentStreamsCase{"NoStandardInput", {0}, control_with_a_long_tail(), 12, list_opening({""})}),
    [](const auto& info) { return std::string(info.param.name); });

// An output name that is a directory's cannot be used (8), found at the first write; one
// that names nothing and cannot be created is a file system error (12), found at its opening.
TEST(FailingFiles, OutputThatCannotBeAFileEndsWithItsFailureKind) {
    const struct {
        const char* reason;
        std::string output;
        int exit_status;
        std::string diagnostic;  // a part the diagnostic must show
    } cases[] = {
        {"an existing directory", "outdir", 8, "\"outdir\": it names a directory"},
        {"an existing directory named with a trailing slash", "outdir/", 8, "\"outdir/\": it names a directory"},
        {"an absent name with a trailing slash", "out.dat/", 12, "cannot create the output file \"out.dat/\""},
        {"a name in an absent directory", "nodir/out.dat", 12, "cannot create the output file \"nodir/out.dat\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        std::filesystem::create_directory(dir.path() / "outdir");
        RunResult result = run_with_output(dir, one_station_input(), c.output);
        EXPECT_EQ(result.exit_status, c.exit_status);
        EXPECT_TRUE(mentions(result, c.diagnostic)) << result.standard_error;
        EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list_opening({"in1.dat"}, c.output)));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "outdir"));
        EXPECT_FALSE(dir.exists("out.dat"));
        EXPECT_FALSE(dir.exists("nodir"));
    }
}

TEST(FailingFiles, OutputNamingADirectoryIsNeverWrittenWhenTheFileTypeCheckStopsTheRun) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "outdir");
    SurfInput input = one_station_input();
    input.file_type = "SURF.DOT";
    RunResult result = run_with_output(dir, input, "outdir");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"),
                              list_opening({"in1.dat"}, "outdir") +
                                  Records{"", "", " Error - Input file is not a SURF.DAT file",
                                          " Input file #  1   filename: " + padded("in1.dat", 132),
                                          " File type: SURF.DOT         (read from record #1 of file)"}));
}

TEST(FailingFiles, InputNamingADirectoryFailsAtItsFirstRead) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "in1.dat");
    dir.write("korvalen.inp", control_file({"in1.dat"}, "out.dat"));
    RunResult result = dir.run();
    EXPECT_EQ(result.exit_status, 8);
    EXPECT_TRUE(mentions(result, "input file 1 \"in1.dat\"")) << result.standard_error;
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list_opening({"in1.dat"})));
    EXPECT_EQ(dir.read("out.dat"), "");  // created at its opening, never written
}

// Bad bytes inside an input: each ends the run in its defined way, with a diagnostic that
// says where and shows the failing text with its unprintable bytes spelled out, and the
// output holding what was written before.
struct BadInputCase {
    const char* reason;
    std::string file;  // in1.dat
    int exit_status;
    std::vector<std::string> diagnostic;  // parts the diagnostic must show
    Records list_after_opening;
    Records output;
};

// The text with every CR LF line end made a carriage return alone.
std::string with_lone_carriage_returns(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at + 1, 1);
    }
    return text;
}

std::vector<BadInputCase> bad_input_cases() {
    static constexpr char kJunk[] = "\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\r\n\xff\xfe\0\n\x01\x02";
    const std::string junk(kJunk, sizeof kJunk - 1);
    static constexpr char kBinaryLine[] = "\0\x01 binary\xff\r\n";
    const std::string binary_line(kBinaryLine, sizeof kBinaryLine - 1);
    const SurfInput input = one_station_input();
    const std::string valid_header = surf_file(input);
    std::string nul_in_period = valid_header;
    nul_in_period[nul_in_period.find("  2013   1   1") + 3] = '\0';
    const std::string cr_only = with_lone_carriage_returns(valid_header);
    // The combined header: dataset, comment count and the two added comments, projection,
    // time zone, period, station ID; its echo has a blank record and a heading before it.
    const Records header = combined_header({input});
    const Records echo = header_echo(header);
    return {
        {"binary junk with NUL bytes is no SURF.DAT file: the file type check stops the run", junk, 0, {},
         {"", "", " Error - Input file is not a SURF.DAT file",
          " Input file #  1   filename: " + padded("in1.dat", 132),
          " File type: " + junk.substr(0, 16) + " (read from record #1 of file)"},
         {}},
        {"binary bytes in a data block are no value", valid_header + binary_line,
         4, {"input file 1 \"in1.dat\"", "record 7", "column 1", "'\\x00\\x01'"}, echo, header},
        {"a NUL in the period record's begin year", nul_in_period, 4,
         {"input file 1 \"in1.dat\"", "record 5", "columns 1-6", "'  2\\x0013'"}, first(echo, 8),
         first(header, 6)},
        {"lines ended by a lone CR make the whole file one record, so the header ends early", cr_only, 12,
         {"input file 1 \"in1.dat\"", "record 1"}, first(echo, 3), first(header, 1)},
    };
}

TEST(BadInput, EachEndsInItsDefinedWayAndKeepsTheRecordsWrittenBefore) {
    for (const BadInputCase& c : bad_input_cases()) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        dir.write("in1.dat", c.file);
        dir.write("korvalen.inp", control_file({"in1.dat"}, "out.dat"));
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, c.exit_status);
        for (const std::string& part : c.diagnostic) EXPECT_TRUE(mentions(result, part)) << result.standard_error;
        EXPECT_EQ(result.standard_error.find('\0'), std::string::npos) << "bytes of the input are shown as read";
        if (c.diagnostic.empty()) {
            EXPECT_EQ(result.standard_error, "");
        }
        EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list_opening({"in1.dat"}) + c.list_after_opening));
        EXPECT_TRUE(holds_records(dir.read("out.dat"), c.output));
    }
}

// The largest resident size of any program run so far by this test process, in bytes. Under
// the sanitizers their own memory is no measure of the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

long long peak_child_bytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// Writes `head`, then `count` copies of `filler`, then `tail` to the file, a block at a
// time, so that the test itself stays small: a run's peak memory as measured counts the
// test process's own at the time it was started.
void write_long_file(const ScratchDir& dir, const std::string& name, const std::string& head,
                     const std::string& filler, std::size_t count, const std::string& tail) {
    std::FILE* file = std::fopen((dir.path() / name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string block;
    while (block.size() < (1u << 20)) block += filler;
    const std::size_t copies_per_block = block.size() / filler.size();
    std::fwrite(head.data(), 1, head.size(), file);
    for (std::size_t left = count; left > 0;) {
        std::size_t copies = left < copies_per_block ? left : copies_per_block;
        std::fwrite(block.data(), 1, copies * filler.size(), file);
        left -= copies;
    }
    std::fwrite(tail.data(), 1, tail.size(), file);
    ASSERT_EQ(std::fclose(file), 0);
}

// Under an emulator, the emulator's own memory (the program's code translated, among other
// things) counts with the program's.
constexpr long long kMemoryBound = kProgramEmulated ? 64LL << 20 : 16LL << 20;

// The runs of this test process so far stayed under kMemoryBound, where their memory is the
// program's own: natively and without the sanitizers.
void expect_bounded_memory() {
    if (kMemoryMeasured && runs_natively()) {
        EXPECT_LT(peak_child_bytes(), kMemoryBound);
    }
}

// Inputs whose lines are far longer than any window the reader holds: each is read with the
// memory of a short one.
TEST(HugeInput, ARecordOf600MegabytesIsReadWithBoundedMemory) {
    constexpr std::size_t kGap = 600u * 1000 * 1000;
    ScratchDir dir;
    const SurfInput input = one_station_input();
    write_long_file(dir, "in1.dat", surf_file(input) + "2013 1 1 0", " ", kGap,
                    "2013 1 2 0 1.5 2.5 3 4 5.5 6 7.5 8\r\n2013 1 2 0 2013 1 3 0 1 2 3 4 5 6 7 8\r\n");
    dir.write("korvalen.inp", control_file({"in1.dat"}, "out.dat"));
    RunResult result = dir.run();
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_TRUE(holds_records(dir.read("out.dat"),
                              combined_header({input}) +
                                  block_records({{kFirstPeriod, {{1.5F, 2.5F, 3, 4, 5.5F, 6, 7.5F, 8}}},
                                                 {kSecondPeriod, {{1, 2, 3, 4, 5, 6, 7, 8}}}})));
    EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), merged_list(input, kSecondPeriod)));
    expect_bounded_memory();
}

// Inputs of one line of 400 MB after their first record: the rest of that line is in no
// record, so the header ends early.
struct OneLongLineCase {
    const char* reason;
    std::string head;
    std::string filler;  // repeated to 400 MB
};

TEST(HugeInput, TheRestOfALineOf400MegabytesIsSkippedWithBoundedMemory) {
    const std::string header = surf_file(one_station_input());
    const OneLongLineCase cases[] = {
        {"lines of 79 characters, each ended by a carriage return alone", with_lone_carriage_returns(header),
         std::string(79, 'x') + "\r"},
        {"a dataset record that the checks take, going on without a line end", header.substr(0, header.find('\r')),
         "0123456789"},
    };
    for (const OneLongLineCase& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        write_long_file(dir, "in1.dat", c.head, c.filler, 400'000'000 / c.filler.size(), "");
        dir.write("korvalen.inp", control_file({"in1.dat"}, "out.dat"));
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, 12);
        EXPECT_TRUE(mentions(result, "input file 1 \"in1.dat\" ended after record 1")) << result.standard_error;
    }
    expect_bounded_memory();
}

// The peak resident memory of a running process, from its status, in bytes.
long long peak_memory_of(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

// The bytes a running process has read so far.
long long bytes_read_by(pid_t process) {
    std::ifstream io("/proc/" + std::to_string(process) + "/io");
    std::string line;
    while (std::getline(io, line)) {
        if (line.starts_with("rchar:")) return std::stoll(line.substr(6));
    }
    return -1;
}

TEST(HugeInput, AnInputWithoutEndFailsItsFileTypeCheckWithBoundedMemory) {
    ScratchDir dir;
    dir.write("korvalen.inp", control_file({"/dev/zero"}, "out.dat"));
    RunResult result = dir.run();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    const std::optional<std::string> list = dir.read("korvalen.lst");
    ASSERT_TRUE(list.has_value());
    EXPECT_NE(list->find(" Error - Input file is not a SURF.DAT file"), std::string::npos);
    expect_bounded_memory();
}

TEST(HugeInput, AnEndlessControlFileIsReadOnWithFlatMemory) {
    if (!runs_natively()) GTEST_SKIP() << "needs the native program, to watch its memory";
    // The control file's first record never ends: the run passes over it until stopped.
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/zero", dir.path() / "korvalen.inp");
    const pid_t child = start_program(dir);
    ASSERT_GT(child, 0);
    usleep(500'000);
    const long long early_peak = peak_memory_of(child);
    const long long early_read = bytes_read_by(child);
    usleep(1'500'000);
    const long long late_peak = peak_memory_of(child);
    const long long late_read = bytes_read_by(child);
    kill(child, SIGKILL);
    const NativeRun run = wait_for_program(dir, child);
    EXPECT_EQ(run.result.exit_status, 128 + SIGKILL) << "the run ended by itself";
    EXPECT_GT(late_read, early_read + (100LL << 20)) << "the reads went on";
    EXPECT_GT(early_peak, 0);
    EXPECT_LT(late_peak, kMemoryBound);
    EXPECT_LT(late_peak - early_peak, 1LL << 20) << "memory grew from " << early_peak << " to " << late_peak;
}

TEST(HugeInput, TypedNameLinesOf100MegabytesAreHeldToTheNameField) {
    if (!runs_natively()) GTEST_SKIP() << "needs the native program, to measure its memory";
    constexpr std::size_t kLine = 100u * 1024 * 1024;
    ScratchDir dir;
    const SurfInput input = one_station_input("2013 1 1 0 2013 1 2 0 1.5 2.5 3 4 5.5 6 7.5 8\r\n");
    dir.write("in1.dat", surf_file(input));
    dir.write("korvalen.inp", control_file({""}, "out.dat"));
    {
        // Written a piece at a time, so that this process stays small for the child it forks.
        // The first answer is refused; the second is "in1.dat" once the rest is dropped.
        std::ofstream answers(dir.path() / "answers", std::ios::binary);
        const std::string piece(1024 * 1024, '/');
        for (std::size_t written = 0; written < kLine; written += piece.size()) answers << piece;
        answers << "\nin1.dat";
        const std::string blanks(piece.size(), ' ');
        for (std::size_t written = 0; written < kLine; written += blanks.size()) answers << blanks;
        answers << "dropped\n";
    }
    NativeRun run = run_natively(dir, "answers");
    EXPECT_EQ(run.result.exit_status, 0) << run.result.standard_error;
    EXPECT_TRUE(holds_records(dir.read("out.dat"),
                              combined_header({input}) +
                                  block_records({{kFirstPeriod, {{1.5F, 2.5F, 3, 4, 5.5F, 6, 7.5F, 8}}}})));
    // Two requests and the reason of the refused answer, which shows the name field only.
    EXPECT_LT(run.result.standard_output.size(), 1000u);
    EXPECT_NE(run.result.standard_output.find("\"" + std::string(132, '/') + "\" is not a usable file name"),
              std::string::npos);
    if (kMemoryMeasured) {
        EXPECT_LT(run.peak_bytes, 64LL << 20);
    }
}

// One station's values in a data block, each line a case: a value text of a million
// characters, and repeat counts at the limits of their 32-bit range.
struct StationLineCase {
    const char* reason;
    std::string line;
    int exit_status;
    std::vector<std::string> diagnostic;  // parts the diagnostic must show
    StationRow row;                       // the station record written, when status 0
};

std::vector<StationLineCase> station_line_cases() {
    const std::string million_digit_real = "0." + std::string(999'998, '3');
    const std::string million_digit_seven = std::string(999'999, '0') + "7";
    const std::string million_digit_integer = "1" + std::string(999'999, '0');
    return {
        {"a real of a million digits", million_digit_real + " 2.5 3 4 5.5 6 7.5 8", 0, {},
         {1.0F / 3.0F, 2.5F, 3, 4, 5.5F, 6, 7.5F, 8}},
        {"an integer of a million digits, all but the last leading zeros",
         "1.5 2.5 " + million_digit_seven + " 4 5.5 6 7.5 8", 0, {}, {1.5F, 2.5F, 7, 4, 5.5F, 6, 7.5F, 8}},
        {"an integer of a million digits is out of range", "1.5 2.5 " + million_digit_integer + " 4 5.5 6 7.5 8", 8,
         {"input file 1 \"in1.dat\"", "record 8", "column 9", "1000000 characters"}, {}},
        {"the largest repeat count", "2147483647*1", 0, {}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"the largest repeat count is taken; its value 1.0 then meets the integer third value",
         "2147483647*1.0", 4, {"record 8", "'1.0'"}, {}},
        {"a repeat count one beyond the 32-bit range", "2147483648*1.0", 8, {"record 8", "2147483648"}, {}},
        {"a repeat count of 0", "1.5 0*1", 8, {"record 8", "column 5", "'0'"}, {}},
    };
}

TEST(HugeInput, StationValueTextsAndRepeatCountsAtTheirLimits) {
    for (const StationLineCase& c : station_line_cases()) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        const SurfInput input = one_station_input("2013 1 1 0 2013 1 2 0\r\n" + c.line + "\r\n");
        RunResult result = run_with_output(dir, input, "out.dat");
        EXPECT_EQ(result.exit_status, c.exit_status);
        for (const std::string& part : c.diagnostic) EXPECT_TRUE(mentions(result, part)) << result.standard_error;
        Records output = combined_header({input});
        Records list = list_opening({"in1.dat"}) + header_echo(output);
        if (c.exit_status == 0) {
            output = output + block_records({{kFirstPeriod, {c.row}}});
            list = merged_list(input, kFirstPeriod);
        }
        EXPECT_TRUE(holds_records(dir.read("out.dat"), output));
        EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), list));
    }
}

// A lone carriage return ends a record, and the rest of its line up to a line feed belongs
// to no record.
struct ControlFileCase {
    const char* reason;
    std::string control;
    int exit_status;
    std::vector<std::string> diagnostic;  // parts the diagnostic must show
};

std::vector<ControlFileCase> control_file_cases() {
    const std::string control = control_file({"in1.dat"}, "out.dat");
    std::string count_after_cr = control;
    count_after_cr.replace(count_after_cr.find("\r\n"), 2, "\r");
    return {
        {"with carriage returns alone the whole file is one record, and the count record is missing",
         with_lone_carriage_returns(control), 12, {"korvalen.inp", "record 1"}},
        {"a carriage return alone hides the count after it, which is then read from the first name",
         count_after_cr, 4, {"korvalen.inp", "record 2", "columns 36-45", "'in1.dat'"}},
    };
}

TEST(MistypedControlFile, CarriageReturnsAloneEndRecordsAndHideTheRestOfTheirLine) {
    for (const ControlFileCase& c : control_file_cases()) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        dir.write("in1.dat", surf_file(one_station_input()));
        dir.write("korvalen.inp", c.control);
        RunResult result = dir.run();
        EXPECT_EQ(result.exit_status, c.exit_status);
        for (const std::string& part : c.diagnostic) EXPECT_TRUE(mentions(result, part)) << result.standard_error;
        EXPECT_TRUE(holds_records(dir.read("korvalen.lst"), first(list_opening({"in1.dat"}), 2)));  // the banner
        EXPECT_FALSE(dir.exists("out.dat"));
    }
}

}  // namespace
}  // namespace korvalen::testing
