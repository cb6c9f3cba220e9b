// Proves a merged output exact: recomputes from the shape and seed what the generator wrote
// into the inputs, and compares the merged file with it line by line and byte for byte:
//
//   korvalen_check_merge MERGED FILES STATIONS PERIODS SEED [START]
//
// The arguments after MERGED are those given to korvalen_generate (without DIR and LAYOUT:
// the merged output is the same whichever layout the inputs had). Checked are the combined
// header's dataset record, comment count, the inputs' comments, projection, time zone,
// period record and station IDs, then every period's stamp record and station records,
// input by input, every line ended by a carriage return and a line feed, and nothing after
// the last period. Exit status 0 when all agree, 1 on any difference, 2 on bad arguments.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sample_data.h"

namespace {

// Hands out the lines of a file, read in large blocks.
class LineReader {
public:
    explicit LineReader(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "rb")) {
        if (file_ == nullptr) {
            std::fprintf(stderr, "korvalen_check_merge: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
            std::exit(2);
        }
        buffer_.resize(1 << 20);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader() { std::fclose(file_); }

    // The next line without its line end; `crlf` tells whether it ended in "\r\n". False at
    // the end of the file.
    bool next(std::string_view& line, bool& crlf) {
        for (;;) {
            const char* start = buffer_.data() + begin_;
            const void* newline = std::memchr(start, '\n', end_ - begin_);
            if (newline != nullptr) {
                std::size_t length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
                begin_ += length + 1;
                crlf = length > 0 && start[length - 1] == '\r';
                line = std::string_view(start, crlf ? length - 1 : length);
                ++bytes_;
                bytes_ += length;
                return true;
            }
            if (at_end_) {
                if (begin_ == end_) return false;
                // A last line without a line end.
                line = std::string_view(start, end_ - begin_);
                bytes_ += end_ - begin_;
                crlf = false;
                begin_ = end_;
                return true;
            }
            fill();
        }
    }

    std::size_t bytes() const { return bytes_; }

private:
    void fill() {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // a line longer than the buffer
        std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        if (got == 0) at_end_ = true;
        end_ += got;
    }

    std::string path_;
    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    std::size_t bytes_ = 0;
};

// Compares the merged file's lines, one at a time, with the expected ones.
class Comparison {
public:
    explicit Comparison(const std::string& path) : path_(path), reader_(path) {}

    // Compares the next line with `expected`; `what` names the record in a report.
    void expect(std::string_view expected, const char* what) {
        std::string_view line;
        bool crlf = false;
        ++line_number_;
        if (!reader_.next(line, crlf)) {
            if (!ended_early_) report("the file ends here, where this " + std::string(what) + " was due", expected, "");
            ended_early_ = true;
            return;
        }
        if (line != expected) {
            report(std::string(what) + " differs", expected, line);
        } else if (!crlf) {
            report(std::string(what) + " does not end with a carriage return and a line feed", expected, line);
        }
    }

    // Takes a line whose content is not compared (it must be there and end properly).
    void skip(const char* what) {
        std::string_view line;
        bool crlf = false;
        ++line_number_;
        if (!reader_.next(line, crlf)) {
            if (!ended_early_) report("the file ends here, where the " + std::string(what) + " was due", "", "");
            ended_early_ = true;
        } else if (!crlf) {
            report(std::string(what) + " does not end with a carriage return and a line feed", "", line);
        }
    }

    void expect_end() {
        std::string_view line;
        bool crlf = false;
        ++line_number_;
        if (!ended_early_ && reader_.next(line, crlf)) report("a line follows the last period", "", line);
    }

    std::size_t differences() const { return differences_; }
    std::size_t bytes() const { return reader_.bytes(); }
    std::size_t lines() const { return line_number_ - 1; }

private:
    void report(const std::string& problem, std::string_view expected, std::string_view found) {
        if (++differences_ > kShown) return;
        std::fprintf(stderr, "%s line %zu: %s\n  expected \"%.*s\"\n  found    \"%.*s\"\n", path_.c_str(),
                     line_number_, problem.c_str(), static_cast<int>(expected.size()), expected.data(),
                     static_cast<int>(found.size()), found.data());
    }

    static constexpr std::size_t kShown = 10;

    std::string path_;
    LineReader reader_;
    std::size_t line_number_ = 0;
    std::size_t differences_ = 0;
    bool ended_early_ = false;
};

void check_header(Comparison& merged, const sample::Shape& shape) {
    const int inputs = static_cast<int>(shape.stations.size());
    std::string line;
    sample::append_padded(line, "SURF.DAT", 16);
    sample::append_padded(line, "2.1", 16);
    sample::append_padded(line, sample::label(shape, inputs - 1), 64);  // the last input's label
    merged.expect(line, "dataset record");

    std::size_t comment_count = 2;  // the two comments the merge adds
    for (int input = 0; input < inputs; ++input) comment_count += sample::comments(shape, input).size();
    line = " ";
    sample::append_integer(line, static_cast<std::int64_t>(comment_count), 0);
    merged.expect(line, "comment-count record");
    merged.skip("first added comment record");
    merged.skip("second added comment record");
    for (int input = 0; input < inputs; ++input) {
        for (const std::string& comment : sample::comments(shape, input)) {
            line.clear();
            sample::append_padded(line, comment, 80);
            merged.expect(line, "comment record");
        }
    }
    merged.expect(sample::kProjection, "projection record");
    merged.expect(sample::kTimeZone, "time-zone record");

    int total_stations = 0;
    for (int count : shape.stations) total_stations += count;
    line.clear();
    sample::append_period_record(line, sample::covered_period(shape), total_stations);
    merged.expect(line, "period record");
    for (int input = 0; input < inputs; ++input) {
        for (int station = 0; station < shape.stations[static_cast<std::size_t>(input)]; ++station) {
            line.clear();
            sample::append_integer(line, sample::station_id(input, station), 8);
            merged.expect(line, "station-ID record");
        }
    }
}

void check_data_blocks(Comparison& merged, const sample::Shape& shape) {
    std::string line;
    sample::Stamp stamp = sample::first_period(shape);
    for (int period = 0; period < shape.periods; ++period, stamp = sample::next_period(stamp)) {
        line.clear();
        sample::append_stamp_record(line, stamp);
        merged.expect(line, "stamp record");
        for (std::size_t input = 0; input < shape.stations.size(); ++input) {
            for (int station = 0; station < shape.stations[input]; ++station) {
                line.clear();
                sample::append_station_record(
                    line, sample::station_values(shape, static_cast<int>(input), station, period));
                merged.expect(line, "station record");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: korvalen_check_merge MERGED FILES STATIONS PERIODS SEED [YEAR,DAY,HOUR]\n");
        return 2;
    }
    sample::Shape shape;
    std::string problem = sample::parse_shape(argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : "", shape);
    if (!problem.empty()) {
        std::fprintf(stderr, "korvalen_check_merge: %s\n", problem.c_str());
        return 2;
    }
    Comparison merged(argv[1]);
    check_header(merged, shape);
    check_data_blocks(merged, shape);
    merged.expect_end();
    if (merged.differences() != 0) {
        std::fprintf(stderr, "korvalen_check_merge: FAILED: %s differs from the inputs in %zu line(s)\n",
                     argv[1], merged.differences());
        return 1;
    }
    std::printf("korvalen_check_merge: %s is exact: %zu lines, %zu bytes, %d periods\n", argv[1],
                merged.lines(), merged.bytes(), shape.periods);
    return 0;
}
