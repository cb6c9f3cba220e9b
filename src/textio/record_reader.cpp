#include "textio/record_reader.h"

#include <bit>
#include <cstring>
#include <utility>

#include "base/platform_file.h"
#include "base/run_failure.h"
#include "textio/vector_instructions.h"

namespace korvalen {

namespace {
// The line feed after a last record that has none, and the characters that scans of many
// at a time may read past a record.
constexpr std::size_t kSlack = 1 + RecordReader::kReadablePastRecord;

// The carriage returns and line feeds among the 64 characters from `text` on, one bit per
// character (0 when there is none or the build has no 16-column vectors).
std::uint64_t line_end_columns(const char* text) {
#if defined(KORVALEN_SSE2_COLUMNS)
    const __m128i carriage_return = _mm_set1_epi8('\r');
    const __m128i line_feed = _mm_set1_epi8('\n');
    std::uint64_t ends = 0;
    for (int chunk = 0; chunk < 4; ++chunk) {
        __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * chunk));
        unsigned matches = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(characters, carriage_return), _mm_cmpeq_epi8(characters, line_feed))));
        ends |= std::uint64_t{matches} << (16 * chunk);
    }
    return ends;
#else
    (void)text;
    return 0;
#endif
}

// The first carriage return or line feed from `from` on, or `to` when there is none before
// it, given those among the first 64 characters (line_end_columns, which reads up to 64 past
// `to` in the slack); a longer line goes to the library's scans.
const char* find_record_end(const char* from, const char* to, std::uint64_t ends) {
    if (ends != 0) {
        const char* found = from + std::countr_zero(ends);
        return found < to ? found : to;
    }
    const char* at = from;
#if defined(KORVALEN_SSE2_COLUMNS)
    if (to - from <= 64) return to;  // none among the 64 looked at
    at = from + 64;
#endif
    const char* line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(to - at)));
    if (line_end == nullptr) line_end = to;
    const char* record_end = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(line_end - at)));
    return record_end != nullptr ? record_end : line_end;
}
}

RecordReader::RecordReader(platform::OpenedFile file, std::string label)
    : label_(std::move(label)),
      open_status_(file.status),
      open_error_(std::move(file.error)),
      handle_(file.take_handle()) {}

RecordReader::RecordReader(const std::string& path, std::string label)
    : RecordReader(platform::open_for_reading(path), std::move(label)) {}

RecordReader RecordReader::over_bytes(std::string_view bytes, std::string label) {
    RecordReader reader;
    reader.label_ = std::move(label);
    reader.capacity_ = bytes.size();
    reader.buffer_ = std::make_unique<char[]>(kReadableBeforeRecord + bytes.size() + kSlack);
    std::memcpy(reader.held(), bytes.data(), bytes.size());
    reader.end_ = bytes.size();
    reader.in_use_ = true;
    reader.at_end_of_file_ = true;
    return reader;
}

RecordReader::RecordReader(RecordReader&& other) noexcept { *this = std::move(other); }

RecordReader& RecordReader::operator=(RecordReader&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) platform::close_file(handle_);
        label_ = std::move(other.label_);
        open_status_ = other.open_status_;
        open_error_ = std::move(other.open_error_);
        buffer_ = std::move(other.buffer_);
        capacity_ = other.capacity_;
        begin_ = other.begin_;
        end_ = other.end_;
        handle_ = std::exchange(other.handle_, -1);
        in_use_ = other.in_use_;
        at_end_of_file_ = other.at_end_of_file_;
        record_number_ = other.record_number_;
    }
    return *this;
}

RecordReader::~RecordReader() {
    if (handle_ >= 0) platform::close_file(handle_);
}

void RecordReader::take_into_use() {
    in_use_ = true;
    if (open_status_ == platform::OpenStatus::is_directory) {
        throw RunFailure(FailureKind::unusable_name,
                         "cannot read " + label_ + ": it names a directory, not a file");
    }
    if (open_status_ != platform::OpenStatus::ok) {
        throw RunFailure(FailureKind::file_system_error,
                         "cannot open " + label_ + " for reading: " + open_error_);
    }
    capacity_ = kBlockSize;
    // Left unset, so that no page is touched before the file's bytes go to it; the slack
    // past the held bytes is cleared after every read.
    buffer_ = std::unique_ptr<char[]>(new char[kReadableBeforeRecord + capacity_ + kSlack]);
    std::memset(buffer_.get(), 0, kReadableBeforeRecord + kSlack);
}

bool RecordReader::read_more() {
    if (at_end_of_file_) return false;
    // Keep the unfinished record at the front; grow only for a record longer than the buffer.
    if (begin_ > 0) {
        std::memmove(held(), held() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        std::size_t grown = capacity_ * 2;
        auto bigger = std::unique_ptr<char[]>(new char[kReadableBeforeRecord + grown + kSlack]);
        std::memcpy(bigger.get(), buffer_.get(), kReadableBeforeRecord + end_);
        buffer_ = std::move(bigger);
        capacity_ = grown;
    }
    std::string error;
    std::ptrdiff_t got = platform::read_some(handle_, held() + end_, capacity_ - end_, error);
    if (got < 0) {
        throw RunFailure(FailureKind::file_system_error,
                         "cannot read " + label_ + " after record " +
                             std::to_string(record_number_) + ": " + error);
    }
    end_ += static_cast<std::size_t>(got);
    std::memset(held() + end_, 0, kSlack);
    if (got == 0) {
        at_end_of_file_ = true;
        return false;
    }
    return true;
}

bool RecordReader::next_record(std::string_view& record) {
    if (!in_use_) [[unlikely]] take_into_use();
    // Most lines are short and held whole: those of up to 63 characters before their line
    // feed, or their carriage return and line feed, are taken from one look at the first 64.
    const char* start = held() + begin_;
    const std::uint64_t ends = line_end_columns(start);
    const std::size_t length = static_cast<std::size_t>(std::countr_zero(ends));
    const std::size_t line_feed = start[length] == '\r' ? length + 1 : length;
    if (ends != 0 && line_feed < end_ - begin_ && start[line_feed] == '\n') {
        begin_ += line_feed + 1;
        record = std::string_view(start, length);
        ++record_number_;
        return true;
    }
    return next_record_otherwise(record, ends);
}

bool RecordReader::next_record_otherwise(std::string_view& record, std::uint64_t line_ends) {
    // `scanned` counts the characters from the record's start already looked at: none of
    // them is a line feed, and none a carriage return unless `ended`, when the record ends
    // at the first of them, `length` on. Offsets from the record's start stay valid when
    // read_more moves the record to the front of the buffer.
    std::size_t scanned = 0;
    std::size_t length = 0;
    bool ended = false;
    const char* line_feed = nullptr;
    for (;;) {
        const char* from = held() + begin_ + scanned;
        const char* held_end = held() + end_;
        if (!ended) {
            const char* record_end = find_record_end(from, held_end, line_ends);
            length = static_cast<std::size_t>(record_end - (held() + begin_));
            if (record_end != held_end && *record_end == '\n') {
                line_feed = record_end;
            } else if (record_end != held_end) {
                // After a carriage return the line goes on to its line feed.
                ended = true;
                from = record_end;
            }
        }
        if (ended) {
            line_feed = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(held_end - from)));
        }
        if (line_feed != nullptr) break;
        scanned = end_ - begin_;
        if (!read_more()) break;
        line_ends = line_end_columns(held() + begin_ + scanned);
    }
    const char* start = held() + begin_;
    if (line_feed != nullptr) {
        begin_ = static_cast<std::size_t>(line_feed + 1 - held());
    } else {
        // The file ends inside the line: the rest is its last record, given a line feed.
        if (begin_ == end_) return false;
        if (!ended) length = end_ - begin_;
        begin_ = end_;
        held()[end_] = '\n';
    }
    record = std::string_view(start, length);
    ++record_number_;
    return true;
}

}  // namespace korvalen
