#include "textio/record_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/platform_file.h"
#include "base/run_failure.h"
#include "textio/vector_instructions.h"

#if defined(KORVALEN_AVX2_COLUMNS)
#include <immintrin.h>
#endif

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

#if defined(KORVALEN_AVX2_COLUMNS)
// The first carriage return or line feed from `from` on, 64 characters at a time, or `to`
// when there is none before it; reads up to 63 characters past `to`, in the slack. A lookup
// by each character's low four bits gives back a carriage return or a line feed for those
// two alone, so one compare of the lookup with the text finds both in one pass over a long
// line, where the library's scans take two.
[[gnu::target("avx2,avx512f,avx512bw")]] const char* find_line_end_in_vectors(const char* from, const char* to) {
    const __m512i line_ends = _mm512_maskz_broadcast_i32x4(
        ~__mmask16{0}, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1));
    for (const char* at = from; at < to; at += 64) {
        const __m512i text = _mm512_loadu_si512(at);
        const std::uint64_t ends = _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(line_ends, text), text);
        if (ends == 0) continue;
        const char* found = at + std::countr_zero(ends);
        return found < to ? found : to;
    }
    return to;
}
#endif

// Whether the `count` characters from `text` on, within the held bytes, hold a carriage
// return or a line feed.
bool has_line_end(const char* text, std::size_t count) {
#if defined(KORVALEN_SSE2_COLUMNS)
    for (std::size_t at = 0; at < count; at += 64) {
        const std::uint64_t ends = line_end_columns(text + at);
        const std::size_t left = count - at;
        if ((left >= 64 ? ends : ends & ((std::uint64_t{1} << left) - 1)) != 0) return true;
    }
    return false;
#else
    return std::memchr(text, '\n', count) != nullptr || std::memchr(text, '\r', count) != nullptr;
#endif
}

// The first carriage return or line feed from `from` on, or `to` when there is none before
// it, given those among the first 64 characters (line_end_columns, which reads up to 64 past
// `to` in the slack); a longer line goes on to a scan in 64-column vectors where the machine
// has them, to the library's scans elsewhere.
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
#if defined(KORVALEN_AVX2_COLUMNS)
    static const bool in_vectors = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (in_vectors) return find_line_end_in_vectors(at, to);
#endif
    const char* line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(to - at)));
    if (line_end == nullptr) line_end = to;
    const char* record_end = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(line_end - at)));
    return record_end != nullptr ? record_end : line_end;
}
}

// The bytes, and how many of them the reader has taken.
struct RecordReader::BytesSource {
    std::string bytes;
    std::size_t taken = 0;

    // Copies the next of them to `to`, up to `room`; returns how many.
    std::size_t take(char* to, std::size_t room) {
        const std::size_t count = std::min(room, bytes.size() - taken);
        std::memcpy(to, bytes.data() + taken, count);
        taken += count;
        return count;
    }
};

RecordReader::RecordReader(platform::OpenedFile file, std::string label)
    : label_(std::move(label)),
      open_status_(file.status),
      open_error_(std::move(file.error)),
      file_(file.take_handle()) {}

RecordReader::RecordReader(const std::string& path, std::string label)
    : RecordReader(platform::open_for_reading(path), std::move(label)) {}

RecordReader RecordReader::over_bytes(std::string_view bytes, std::string label) {
    RecordReader reader;
    reader.label_ = std::move(label);
    reader.capacity_ = bytes.size();
    reader.buffer_ = std::make_unique<char[]>(kReadableBeforeRecord + bytes.size() + kSlack);
    std::memcpy(reader.held(), bytes.data(), bytes.size());
    reader.end_ = bytes.size();
    reader.window_limit_ = bytes.size();  // held whole: every record ends in the bytes
    reader.in_use_ = true;
    reader.at_end_of_file_ = true;
    return reader;
}

RecordReader RecordReader::over_bytes_in_window(std::string_view bytes, std::size_t window,
                                                std::string label) {
    RecordReader reader;
    reader.label_ = std::move(label);
    reader.source_ = std::make_unique<BytesSource>(BytesSource{std::string(bytes)});
    reader.window_limit_ = window;
    reader.capacity_ = window < kBlockSize ? window : kBlockSize;
    reader.buffer_ = std::make_unique<char[]>(kReadableBeforeRecord + reader.capacity_ + kSlack);
    reader.in_use_ = true;
    return reader;
}

RecordReader::RecordReader(RecordReader&&) noexcept = default;
RecordReader& RecordReader::operator=(RecordReader&&) noexcept = default;
RecordReader::~RecordReader() = default;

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
    // Keep the unfinished record at the front; grow, up to the window, for a longer one.
    if (begin_ > 0) {
        std::memmove(held(), held() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        std::size_t grown = capacity_ * 2 < window_limit_ ? capacity_ * 2 : window_limit_;
        auto bigger = std::unique_ptr<char[]>(new char[kReadableBeforeRecord + grown + kSlack]);
        std::memcpy(bigger.get(), buffer_.get(), kReadableBeforeRecord + end_);
        buffer_ = std::move(bigger);
        capacity_ = grown;
    }
    std::ptrdiff_t got = 0;
    if (source_ != nullptr) [[unlikely]] {
        got = static_cast<std::ptrdiff_t>(source_->take(held() + end_, capacity_ - end_));
    } else {
        std::string error;
        got = platform::read_some(file_.get(), held() + end_, capacity_ - end_, error);
        if (got < 0) {
            throw RunFailure(FailureKind::file_system_error,
                             "cannot read " + label_ + " after record " +
                                 std::to_string(record_number_) + ": " + error);
        }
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
    if (unfinished_line_) [[unlikely]] finish_line();
    // Most lines are short and held whole: those of up to 63 characters before their line
    // feed, or their carriage return and line feed, are taken from one look at the first 64,
    // those of up to 127, as a station's values spelled wide, from a second look.
    const char* start = held() + begin_;
    const std::uint64_t ends = line_end_columns(start);
    std::size_t length = static_cast<std::size_t>(std::countr_zero(ends));
    if (ends == 0 && end_ - begin_ > 64) {
        length = 64 + static_cast<std::size_t>(std::countr_zero(line_end_columns(start + 64)));
    }
    const std::size_t line_feed = start[length] == '\r' ? length + 1 : length;
    if (length < 128 && line_feed < end_ - begin_ && start[line_feed] == '\n') {
        begin_ += line_feed + 1;
        record = std::string_view(start, length);
        ++record_number_;
        return true;
    }
    return next_record_otherwise(record, ends);
}

bool RecordReader::next_record_or_first_piece(std::string_view& record) {
    if (!in_use_) [[unlikely]] take_into_use();
    if (unfinished_line_) finish_line();
    // A short line is taken as next_record takes it; a long one is first held whole from its
    // start, where the file and the window allow, up to a data block's line of the most
    // stations, so that its records are looked at in one run.
    const auto short_line = [&] {
        return end_ - begin_ > kFirstPieceSize && has_line_end(held() + begin_, kFirstPieceSize);
    };
    if (short_line()) return next_record(record);
    while (end_ - begin_ < kFirstPieceLine && end_ - begin_ < window_limit_ && read_more()) {
    }
    if (end_ - begin_ <= kFirstPieceSize || short_line()) return next_record(record);
    const char* const start = held() + begin_;
    if (first_piece_ == nullptr) {
        // Cleared, so that the room before the piece holds no blank, as before a record.
        first_piece_ = std::make_unique<char[]>(kReadableBeforeRecord + kFirstPieceSize + kSlack);
    }
    char* const piece = first_piece_.get() + kReadableBeforeRecord;
    std::memcpy(piece, start, kFirstPieceSize);
    piece[kFirstPieceSize] = '\n';
    record = std::string_view(piece, kFirstPieceSize);
    in_first_piece_ = true;
    // Left unfinished, the line is passed over to its line feed.
    record_continues_ = unfinished_line_ = to_line_feed_ = true;
    ++record_number_;
    return true;
}

void RecordReader::more_of_line_from(std::string_view& piece, std::size_t bytes) {
    in_first_piece_ = false;
    columns_before_piece_ += bytes;
    begin_ += bytes;
    take_record_part(piece, 0, line_end_columns(held() + begin_));
}

void RecordReader::pass_line_from(std::size_t bytes) {
    in_first_piece_ = false;
    begin_ += bytes;
    record_continues_ = false;
    to_line_feed_ = unfinished_line_ = true;
}

bool RecordReader::next_record_otherwise(std::string_view& record, std::uint64_t line_ends) {
    if (begin_ == end_) {
        if (!read_more()) return false;
        line_ends = line_end_columns(held() + begin_);
    }
    take_record_part(record, 0, line_ends);
    ++record_number_;
    return true;
}

bool RecordReader::more_of_record(std::string_view& piece, std::size_t carried) {
    if (!record_continues_) return false;
    if (in_first_piece_) {
        // The line goes on from the first piece's last `carried` characters, which hold no
        // line end; its end is looked for from there.
        in_first_piece_ = false;
        columns_before_piece_ += kFirstPieceSize - carried;
        begin_ += kFirstPieceSize - carried;
        take_record_part(piece, carried, line_end_columns(held() + begin_ + carried));
        return true;
    }
    // The piece before is the whole window, and nothing after it is held.
    columns_before_piece_ += end_ - carried;
    begin_ = end_ - carried;
    take_record_part(piece, carried, line_end_columns(held() + end_));
    return true;
}

void RecordReader::take_record_part(std::string_view& part, std::size_t scanned, std::uint64_t line_ends) {
    // Offsets from begin_ stay valid when read_more moves the part to the front.
    for (;;) {
        const char* held_end = held() + end_;
        const char* record_end = find_record_end(held() + begin_ + scanned, held_end, line_ends);
        if (record_end != held_end) {
            part = std::string_view(held() + begin_, static_cast<std::size_t>(record_end - (held() + begin_)));
            // A carriage return and the line feed after it, when held, are passed over now,
            // so that the records after this one are held ahead whole.
            const bool held_crlf = *record_end == '\r' && record_end + 1 != held_end && record_end[1] == '\n';
            begin_ = static_cast<std::size_t>(record_end + (held_crlf ? 2 : 1) - held());
            // After a lone carriage return the line goes on to its line feed, in no record.
            to_line_feed_ = *record_end == '\r' && !held_crlf;
            unfinished_line_ = unfinished_line_ || to_line_feed_;
            record_continues_ = false;
            return;
        }
        scanned = end_ - begin_;
        const bool window_full = !at_end_of_file_ && scanned == window_limit_;
        if (window_full || !read_more()) {
            // A piece of a record that goes on, or the end of the file inside a line, whose
            // rest is its last record: either way it is given a line feed after it.
            part = std::string_view(held() + begin_, scanned);
            held()[end_] = '\n';
            begin_ = end_;
            to_line_feed_ = record_continues_ = window_full;
            unfinished_line_ = unfinished_line_ || window_full;
            return;
        }
        line_ends = line_end_columns(held() + begin_ + scanned);
    }
}

void RecordReader::finish_line() {
    unfinished_line_ = record_continues_ = in_first_piece_ = false;
    columns_before_piece_ = 0;
    if (!to_line_feed_) return;
    to_line_feed_ = false;
    for (;;) {
        const void* line_feed = std::memchr(held() + begin_, '\n', end_ - begin_);
        if (line_feed != nullptr) {
            begin_ = static_cast<std::size_t>(static_cast<const char*>(line_feed) + 1 - held());
            return;
        }
        begin_ = end_;
        if (!read_more()) return;
    }
}

}  // namespace korvalen
