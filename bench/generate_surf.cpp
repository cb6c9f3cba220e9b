// Writes a set of SURF.DAT 2.1 inputs that merge cleanly, and the control file naming them:
//
//   korvalen_generate DIR FILES STATIONS PERIODS LAYOUT SEED [START]
//
// DIR receives input_01.dat ... and korvalen.inp (output merged.dat). STATIONS is one count
// for every input or a comma-separated count per input. START is YEAR,DAY,HOUR of the first
// period (default 2013,360,0).
//
// LAYOUT is SPELLING-ARRANGEMENT. The arrangement is `lines` (a line for the stamp, then a
// line per station) or `block` (a whole data block on one line). The spelling of the values:
//   written    the records as the merging program writes them (a block's records laid end
//              to end when on one line)
//   decimals   every real with three decimals, a missing one as "9999.", one blank before
//              each value
//   shortest   every value in its shortest form (`2.5 270 283.15 169 3`), one blank before
//              each
//   listed     as a list-directed writer puts them: a real with nine significant digits in
//              17 columns, its last four blank (`   2.50000000    `), an integer in 12
//   exponent   every real with seven significant digits and an exponent (`2.500000E+00`),
//              one blank before each value
// The older names stay: `records` is written-lines, `columns` written-block, `oneline`
// decimals-block, and `mixed` gives odd inputs written-lines and even inputs decimals-block.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sample_data.h"

namespace {

enum class Spelling { written, decimals, shortest, listed, exponent };

struct Layout {
    Spelling spelling = Spelling::written;
    bool block_per_line = false;
};

// The layout that LAYOUT names for `input`; false for a name it does not know.
bool parse_layout(std::string_view name, int input, Layout& layout) {
    if (name == "records") name = "written-lines";
    if (name == "columns") name = "written-block";
    if (name == "oneline") name = "decimals-block";
    if (name == "mixed") name = input % 2 == 1 ? "decimals-block" : "written-lines";
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return false;
    const std::string_view spelling = name.substr(0, dash);
    const std::string_view arrangement = name.substr(dash + 1);
    static constexpr std::pair<std::string_view, Spelling> kSpellings[] = {
        {"written", Spelling::written}, {"decimals", Spelling::decimals}, {"shortest", Spelling::shortest},
        {"listed", Spelling::listed},   {"exponent", Spelling::exponent}};
    bool known = false;
    for (const auto& [word, value] : kSpellings) {
        if (word == spelling) {
            layout.spelling = value;
            known = true;
        }
    }
    layout.block_per_line = arrangement == "block";
    return known && (arrangement == "lines" || arrangement == "block");
}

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

// The float nearest to a real of whole thousandths, as a reader of its decimal text gets it.
float nearest_float(std::int64_t thousandths) {
    std::string text;
    sample::append_thousandths(text, thousandths, 0);
    float value = 0.0F;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void append_formatted(std::string& out, const char* format, double value) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, format, value);
    out.append(text, static_cast<std::size_t>(length));
}

void append_right(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) out.append(width - text.size(), ' ');
    out.append(text);
}

// A real as a list-directed writer puts it: nine significant digits, in a fixed form from 0.1
// on and for zero, with an exponent below.
void append_listed_real(std::string& out, std::int64_t thousandths) {
    const double value = nearest_float(thousandths);
    std::string text;
    if (value != 0.0 && value < 0.1) {
        append_formatted(text, "%.8E", value);
        append_right(out, text, 17);
        return;
    }
    int whole_digits = 1;
    for (double power = 10.0; value >= power; power *= 10.0) ++whole_digits;
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", 9 - whole_digits);
    append_formatted(text, format, value);
    append_right(out, text, 13);
    out.append(4, ' ');
}

// A real in its shortest form: trailing zeros of the decimals dropped, and the point with
// them when none is left.
void append_shortest_real(std::string& out, std::int64_t thousandths) {
    std::string text;
    sample::append_thousandths(text, thousandths, 0);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    out.append(text);
}

void append_integer_spelled(std::string& out, std::int64_t value, Spelling spelling) {
    if (spelling == Spelling::listed) {
        sample::append_integer(out, value, 12);
        return;
    }
    out.push_back(' ');
    sample::append_integer(out, value, 0);
}

void append_real_spelled(std::string& out, std::int64_t thousandths, Spelling spelling) {
    if (spelling == Spelling::listed) return append_listed_real(out, thousandths);
    out.push_back(' ');
    switch (spelling) {
        case Spelling::decimals:
            if (thousandths == sample::kMissingThousandths) {
                out.append("9999.");
            } else {
                sample::append_thousandths(out, thousandths, 0);
            }
            break;
        case Spelling::shortest: append_shortest_real(out, thousandths); break;
        case Spelling::exponent: append_formatted(out, "%.6E", static_cast<double>(thousandths) / 1000.0); break;
        case Spelling::written:
        case Spelling::listed: break;
    }
}

void append_stamp(std::string& out, const sample::Stamp& stamp, Spelling spelling) {
    if (spelling == Spelling::written) return sample::append_stamp_record(out, stamp);
    for (std::int32_t value : stamp) append_integer_spelled(out, value, spelling);
}

void append_station(std::string& out, const sample::StationValues& values, Spelling spelling) {
    if (spelling == Spelling::written) return sample::append_station_record(out, values);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (sample::kIsReal[i]) {
            append_real_spelled(out, values[i], spelling);
        } else {
            append_integer_spelled(out, values[i], spelling);
        }
    }
}

void write_input(const std::string& directory, const sample::Shape& shape, int input, Layout layout) {
    BufferedFile file(directory + "/" + input_name(input));
    write_header(file, shape, input);
    sample::Stamp stamp = sample::first_period(shape);
    for (int period = 0; period < shape.periods; ++period, stamp = sample::next_period(stamp)) {
        append_stamp(file.text(), stamp, layout.spelling);
        if (!layout.block_per_line) file.end_line();
        for (int station = 0; station < shape.stations[static_cast<std::size_t>(input)]; ++station) {
            append_station(file.text(), sample::station_values(shape, input, station, period), layout.spelling);
            if (!layout.block_per_line) file.end_line();
        }
        if (layout.block_per_line) file.end_line();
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
                 "usage: korvalen_generate DIR FILES STATIONS PERIODS LAYOUT SEED [YEAR,DAY,HOUR]\n"
                 "LAYOUT: written|decimals|shortest|listed|exponent, then -lines or -block;\n"
                 "or records, columns, oneline, mixed\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) return usage("wrong number of arguments");
    sample::Shape shape;
    std::string problem = sample::parse_shape(argv[2], argv[3], argv[4], argv[6], argc == 8 ? argv[7] : "", shape);
    if (!problem.empty()) return usage(problem.c_str());
    std::string directory = argv[1];
    int inputs = static_cast<int>(shape.stations.size());
    for (int input = 0; input < inputs; ++input) {
        Layout layout;
        if (!parse_layout(argv[5], input, layout)) return usage("unknown LAYOUT");
        write_input(directory, shape, input, layout);
    }
    write_control_file(directory, inputs);
    return 0;
}
