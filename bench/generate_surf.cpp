// Writes a set of SURF.DAT 2.1 inputs that merge cleanly, and the control file naming them:
//
//   korvalen_generate DIR FILES STATIONS PERIODS LAYOUT SEED [START]
//
// DIR receives input_01.dat ... and korvalen.inp (output merged.dat). STATIONS is one count
// for every input or a comma-separated count per input. LAYOUT is `records` (a stamp line,
// then one line per station, as the merging program writes them), `oneline` (a whole data
// block on one line, values separated by blanks), `columns` (a whole data block on one line,
// the stamp and station records as written laid end to end) or `mixed` (odd inputs records,
// even inputs oneline). START is YEAR,DAY,HOUR of the first period (default 2013,360,0).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sample_data.h"

namespace {

enum class Layout { records, oneline, columns };

// Collects text and hands it to the file in large pieces.
class BufferedFile {
public:
    explicit BufferedFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
        if (file_ == nullptr) fail("cannot create");
        text_.reserve(kFlushSize + 64 * 1024);
    }
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;
    ~BufferedFile() {
        if (file_ != nullptr) std::fclose(file_);
    }

    // The text that the builders of sample_data.h append to.
    std::string& text() { return text_; }

    void end_line() {
        text_.append("\r\n");
        if (text_.size() >= kFlushSize) flush();
    }

    void close() {
        flush();
        if (std::fclose(file_) != 0) {
            file_ = nullptr;
            fail("cannot close");
        }
        file_ = nullptr;
    }

private:
    static constexpr std::size_t kFlushSize = 1 << 20;

    void flush() {
        if (std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size()) fail("cannot write");
        text_.clear();
    }

    [[noreturn]] void fail(const char* what) const {
        std::fprintf(stderr, "korvalen_generate: %s %s: %s\n", what, path_.c_str(), std::strerror(errno));
        std::exit(1);
    }

    std::string path_;
    std::FILE* file_;
    std::string text_;
};

std::string input_name(int input) {
    char name[32];
    std::snprintf(name, sizeof name, "input_%02d.dat", input + 1);
    return name;
}

void write_header(BufferedFile& file, const sample::Shape& shape, int input) {
    std::string& text = file.text();
    sample::append_padded(text, "SURF.DAT", 16);
    sample::append_padded(text, "2.1", 16);
    sample::append_padded(text, sample::label(shape, input), 64);
    file.end_line();
    std::vector<std::string> comments = sample::comments(shape, input);
    text.push_back(' ');
    sample::append_integer(text, static_cast<std::int64_t>(comments.size()), 0);
    file.end_line();
    for (const std::string& comment : comments) {
        text.append(comment);
        file.end_line();
    }
    text.append(sample::kProjection);
    file.end_line();
    text.append(sample::kTimeZone);
    file.end_line();
    int stations = shape.stations[static_cast<std::size_t>(input)];
    sample::append_period_record(text, sample::covered_period(shape), stations);
    file.end_line();
    for (int station = 0; station < stations; ++station) {
        sample::append_integer(text, sample::station_id(input, station), 8);
        file.end_line();
    }
}

// One data block as free-format values on a single line: a leading blank, then every value
// in its shortest form, a missing real as "9999.".
void append_block_line(std::string& text, const sample::Shape& shape, const sample::Stamp& stamp,
                       int input, int period) {
    for (std::int32_t value : stamp) {
        text.push_back(' ');
        sample::append_integer(text, value, 0);
    }
    for (int station = 0; station < shape.stations[static_cast<std::size_t>(input)]; ++station) {
        sample::StationValues values = sample::station_values(shape, input, station, period);
        for (std::size_t i = 0; i < values.size(); ++i) {
            text.push_back(' ');
            if (!sample::kIsReal[i]) {
                sample::append_integer(text, values[i], 0);
            } else if (values[i] == sample::kMissingThousandths) {
                text.append("9999.");
            } else {
                sample::append_thousandths(text, values[i], 0);
            }
        }
    }
}

void write_input(const std::string& directory, const sample::Shape& shape, int input, Layout layout) {
    BufferedFile file(directory + "/" + input_name(input));
    write_header(file, shape, input);
    sample::Stamp stamp = sample::first_period(shape);
    for (int period = 0; period < shape.periods; ++period, stamp = sample::next_period(stamp)) {
        if (layout == Layout::oneline) {
            append_block_line(file.text(), shape, stamp, input, period);
            file.end_line();
            continue;
        }
        // The records as the program writes them, each on its line or all on one.
        sample::append_stamp_record(file.text(), stamp);
        if (layout == Layout::records) file.end_line();
        for (int station = 0; station < shape.stations[static_cast<std::size_t>(input)]; ++station) {
            sample::append_station_record(file.text(), sample::station_values(shape, input, station, period));
            if (layout == Layout::records) file.end_line();
        }
        if (layout == Layout::columns) file.end_line();
    }
    file.close();
}

// Columns 1-35 of a control-file record are a caption; the value starts in column 36.
void write_control_record(BufferedFile& file, std::string_view caption, std::string_view value) {
    sample::append_padded(file.text(), caption, 35);
    file.text().append(value);
    file.end_line();
}

void write_control_file(const std::string& directory, int inputs) {
    BufferedFile file(directory + "/korvalen.inp");
    write_control_record(file, "Merge of generated SURF.DAT inputs", "");
    std::string count;
    sample::append_integer(count, inputs, 10);
    write_control_record(file, "Number of input files", count);
    for (int input = 0; input < inputs; ++input) {
        write_control_record(file, "Input file " + std::to_string(input + 1), input_name(input));
    }
    write_control_record(file, "Output file", "merged.dat");
    file.close();
}

int usage(const char* problem) {
    std::fprintf(stderr,
                 "korvalen_generate: %s\n"
                 "usage: korvalen_generate DIR FILES STATIONS PERIODS records|oneline|columns|mixed SEED "
                 "[YEAR,DAY,HOUR]\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) return usage("wrong number of arguments");
    sample::Shape shape;
    std::string problem = sample::parse_shape(argv[2], argv[3], argv[4], argv[6], argc == 8 ? argv[7] : "", shape);
    if (!problem.empty()) return usage(problem.c_str());
    std::string_view layout = argv[5];
    if (layout != "records" && layout != "oneline" && layout != "columns" && layout != "mixed") {
        return usage("unknown LAYOUT");
    }
    std::string directory = argv[1];
    int inputs = static_cast<int>(shape.stations.size());
    for (int input = 0; input < inputs; ++input) {
        bool oneline = layout == "oneline" || (layout == "mixed" && input % 2 == 1);
        write_input(directory, shape, input,
                    layout == "columns" ? Layout::columns : oneline ? Layout::oneline : Layout::records);
    }
    write_control_file(directory, inputs);
    return 0;
}
