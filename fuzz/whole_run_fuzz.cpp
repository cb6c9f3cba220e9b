// Fuzz target: a whole run on a control file and two inputs written to a scratch directory.
//
// The first byte chooses how the control file comes about. When its two low bits are 0, the
// rest of the input is split at the separator line "@@" into the control file and the two
// inputs, all taken as they are. Otherwise the control file is built from that byte, so that
// most runs get past the control file into the headers and the merge: it names 1 to 3
// inputs (in1.dat, in2.dat, and in1.dat again), and out.dat as the output, which may exist
// with earlier content; the rest of the input is split into in1.dat and in2.dat.
//
// After every run: the exit status is 0, 4, 8 or 12; the list file begins with the banner
// and holds nothing of an earlier list file; the list file and the output each hold whole
// records, and the output either is as it was or begins with a dataset record; no file is
// left open.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "\n@@\n";
constexpr std::string_view kBanner =
    " KORVALEN:     Version: 1.0             \r\n               Level: 130510          \r\n";
constexpr std::string_view kEarlierOutput = "earlier content\r\n";
// A record of an earlier list file; no whole record the program writes reads like it.
constexpr std::string_view kEarlierListRecord = "earlier list\r\n";

// The directory the fuzzer was started in, where it keeps its corpus and findings, and the
// scratch directory where each run happens.
int start_directory = -1;
std::string scratch_directory;

std::vector<std::string_view> split(std::string_view bytes, std::size_t parts) {
    std::vector<std::string_view> pieces;
    while (pieces.size() + 1 < parts) {
        std::size_t at = bytes.find(kSeparator);
        if (at == std::string_view::npos) break;
        pieces.push_back(bytes.substr(0, at));
        bytes.remove_prefix(at + kSeparator.size());
    }
    pieces.push_back(bytes);
    pieces.resize(parts);
    return pieces;
}

void write_file(const char* name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A control file taken as it is may name any file. It is run only when no name can reach
// outside the scratch directory: no record holds, from column 36 on, a name that begins with
// "/" or holds "../". Cutting at every carriage return and line feed gives at least every
// record the program sees.
bool names_stay_here(std::string_view control) {
    std::size_t start = 0;
    while (start <= control.size()) {
        std::size_t end = control.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = control.size();
        std::string_view record = control.substr(start, end - start);
        if (record.size() > 35) {
            std::string_view name = record.substr(35, 132);
            std::size_t first = name.find_first_not_of(' ');
            if (first != std::string_view::npos && name[first] == '/') return false;
            if (name.find("../") != std::string_view::npos) return false;
        }
        start = end + 1;
    }
    return true;
}

std::string control_record(std::string_view value, bool crlf) {
    std::string record(35, ' ');
    record += value;
    record += crlf ? "\r\n" : "\n";
    return record;
}

// The control file of a built run, from the bits of `choice` (its two low bits not both 0):
// the input count, the line ends, leading blanks before the names, an earlier output file
// and an earlier, long list file.
std::string built_control_file(std::uint8_t choice, bool& earlier_output, bool& earlier_list) {
    const int inputs = choice & 3;
    const bool crlf = (choice & 4) != 0;
    const std::string lead = (choice & 8) != 0 ? "  " : "";
    earlier_output = (choice & 16) != 0;
    earlier_list = (choice & 32) != 0;
    std::string control = control_record("built run", crlf);
    control += control_record(std::to_string(inputs), crlf);
    const char* names[] = {"in1.dat", "in2.dat", "in1.dat"};
    for (int i = 0; i < inputs; ++i) control += control_record(lead + names[i], crlf);
    control += control_record(lead + "out.dat", crlf);
    return control;
}

bool whole_records(const std::string& bytes) {
    return bytes.empty() || (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
}

int lowest_free_descriptor() {
    int probe = ::dup(0);
    FUZZ_CHECK(probe >= 0);
    ::close(probe);
    return probe;
}

void empty_scratch_directory() {
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
}

int run_in_scratch_directory(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::uint8_t choice = data[0];
    const bool built = (choice & 3) != 0;

    empty_scratch_directory();
    bool earlier_output = false;
    bool earlier_list = false;
    std::vector<std::string_view> inputs;
    if (built) {
        write_file("korvalen.inp", built_control_file(choice, earlier_output, earlier_list));
        inputs = split(rest, 2);
    } else {
        std::vector<std::string_view> parts = split(rest, 3);
        if (!names_stay_here(parts[0])) return -1;  // not kept in the corpus
        write_file("korvalen.inp", parts[0]);
        inputs = {parts[1], parts[2]};
    }
    write_file("in1.dat", inputs[0]);
    write_file("in2.dat", inputs[1]);
    if (earlier_output) write_file("out.dat", kEarlierOutput);
    if (earlier_list) {
        std::string list;
        for (int i = 0; i < 200; ++i) list += kEarlierListRecord;
        write_file("korvalen.lst", list);
    }

    const int free_descriptor = lowest_free_descriptor();
    std::cin.clear();
    const int status = korvalen::run_program();

    FUZZ_CHECK(status == 0 || status == 4 || status == 8 || status == 12);
    FUZZ_CHECK(lowest_free_descriptor() == free_descriptor);
    const std::string list = read_file("korvalen.lst");
    FUZZ_CHECK(list.compare(0, kBanner.size(), kBanner) == 0);
    FUZZ_CHECK(whole_records(list));
    FUZZ_CHECK(list.find("\n" + std::string(kEarlierListRecord)) == std::string::npos);
    if (built) {
        const std::string output = read_file("out.dat");
        FUZZ_CHECK(whole_records(output));
        // An output that received no record is left as it was; one that received records
        // holds only them, beginning with the dataset record.
        const bool untouched = output == (earlier_output ? kEarlierOutput : "");
        FUZZ_CHECK(untouched || output.starts_with("SURF.DAT") || output.starts_with("surf.dat"));
    }
    return 0;
}

void remove_scratch_directory() {
    std::error_code ignored;
    fs::remove_all(scratch_directory, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The scratch directory is made in the temporary directory (TMPDIR, or /tmp).
    std::string scratch = (fs::temp_directory_path() / "korvalen-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(scratch.data()) != nullptr);
    scratch_directory = scratch;
    std::atexit(remove_scratch_directory);  // a finding's scratch directory stays, for a look
    start_directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FUZZ_CHECK(start_directory >= 0);
    // The name request reads an empty standard input; the program's console output is dropped.
    FUZZ_CHECK(std::freopen("/dev/null", "r", stdin) != nullptr);
    static std::ostringstream dropped;
    std::cout.rdbuf(dropped.rdbuf());
    std::cerr.rdbuf(dropped.rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FUZZ_CHECK(::chdir(scratch_directory.c_str()) == 0);
    int result = run_in_scratch_directory(data, size);
    FUZZ_CHECK(::fchdir(start_directory) == 0);
    return result;
}
