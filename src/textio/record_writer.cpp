#include "textio/record_writer.h"

#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "base/platform_file.h"
#include "base/run_failure.h"
#include "textio/vector_instructions.h"

#if defined(KORVALEN_AVX2_COLUMNS)
#include <immintrin.h>
#endif

namespace korvalen {

namespace {

constexpr std::size_t kMemoryBatchSize = 4096;
constexpr std::align_val_t kPageAlignment{4096};

}  // namespace

void RecordWriter::PageAligned::operator()(char* buffer) const { ::operator delete[](buffer, kPageAlignment); }

RecordWriter::RecordWriter(platform::OpenedFile file, std::string label, WriteOrder* order)
    : label_(std::move(label)),
      open_status_(file.status),
      open_error_(std::move(file.error)),
      order_(order),
      handle_(file.take_handle()) {}

RecordWriter::RecordWriter(const std::string& path, std::string label, WriteOrder* order)
    : RecordWriter(platform::open_for_writing(path), std::move(label), order) {}

RecordWriter::RecordWriter(std::string label) : label_(std::move(label)), in_memory_(true) {}

RecordWriter::~RecordWriter() {
    if (handle_ >= 0) platform::close_file(handle_);
}

void RecordWriter::take_into_use() {
    in_use_ = true;
    batch_size_ = in_memory_ ? kMemoryBatchSize : kBatchSize;
    batch_end_ = batch_size_;
    allocate(batch_size_ + kRoomPastBatch);
    if (in_memory_) return;
    if (open_status_ == platform::OpenStatus::is_directory) {
        failed_ = true;
        throw RunFailure(FailureKind::unusable_name,
                         "cannot write " + label_ + ": it names a directory, not a file");
    }
    if (open_status_ != platform::OpenStatus::ok) {
        failed_ = true;
        throw RunFailure(FailureKind::file_system_error,
                         "cannot open " + label_ + " for writing: " + open_error_);
    }
    if (!deferred_) empty_file();
}

void RecordWriter::allocate(std::size_t capacity) {
    buffer_.reset(static_cast<char*>(::operator new[](capacity, kPageAlignment)));
    capacity_ = capacity;
}

void RecordWriter::empty_file() {
    if (std::optional<std::string> error = platform::truncate_file(handle_, 0)) {
        failed_ = true;
        throw RunFailure(FailureKind::file_system_error, "cannot empty " + label_ + ": " + *error);
    }
}

void RecordWriter::defer_file() { deferred_ = true; }

void RecordWriter::release_file() {
    if (!deferred_) return;
    deferred_ = false;
    if (!in_use_ || failed_) return;
    empty_file();
    if (!deferred_bytes_.empty()) write_to_file(deferred_bytes_.data(), deferred_bytes_.size(), Position{});
    deferred_bytes_ = std::string();
}

void RecordWriter::mark_follower() {
    const RecordWriter& follower = *order_->follower;
    record_mark_ = follower.position();
    if (follower_mark_pending_) {
        follower_mark_ = record_mark_;
        follower_mark_pending_ = false;
    }
}

void RecordWriter::drop_after(Position mark) {
    if (failed_) return;
    // The follower sends only once its leader holds nothing, and the leader's mark is never
    // older than its last send: so the follower has sent nothing past the mark, and
    // everything it wrote after that mark is still here.
    assert(mark.bytes >= bytes_sent_ && mark.bytes <= position().bytes);
    used_ = static_cast<std::size_t>(mark.bytes - bytes_sent_);
    records_written_ = mark.records;
    last_end_ = mark;
    in_record_ = false;
}

void RecordWriter::make_room(std::size_t size) {
    // A piece longer than the room past the batch: what is held goes out first, and the
    // buffer grows when the piece is longer than all of it.
    flush();
    if (capacity_ < size) allocate(size);
}

void RecordWriter::put(std::string_view text) {
    // A text that reaches the batch's end fills it, and the rest starts the next.
    while (batch_end_ - used_ <= text.size()) {
        const std::size_t part = batch_end_ - used_;
        std::memcpy(buffer_.get() + used_, text.data(), part);
        used_ += part;
        text.remove_prefix(part);
        send_batches(last_end_, true);
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
}

void RecordWriter::put_blanks(std::size_t count) {
    std::memset(room(count), ' ', count);
    commit(count);
}

void RecordWriter::put_records(std::string_view records, std::size_t record_size) {
    assert(record_size > 0 && records.size() % record_size == 0);
    begin_record();
    const Position start = position();
    std::size_t done = 0;
    while (batch_end_ - used_ <= records.size() - done) {
        const std::size_t part = batch_end_ - used_;
        std::memcpy(buffer_.get() + used_, records.data() + done, part);
        used_ += part;
        done += part;
        const auto whole = static_cast<std::int64_t>(done / record_size);
        // The records after the batch were all begun with the first.
        send_batches({start.bytes + whole * static_cast<std::int64_t>(record_size), start.records + whole},
                   done != records.size());
    }
    std::memcpy(buffer_.get() + used_, records.data() + done, records.size() - done);
    used_ += records.size() - done;
    records_written_ += static_cast<std::int64_t>(records.size() / record_size);
    last_end_ = position();
    in_record_ = false;
    if (in_memory_) flush();
}

#if defined(KORVALEN_AVX2_COLUMNS)
namespace {
// copy_records_ending for records of 32 to 64 characters, in two 32-column vectors a record:
// its first 32 characters and its last 32.
[[gnu::target("avx2")]] void copy_records_ending_in_vectors(char* to, const char* from, std::size_t count,
                                                           std::size_t length) {
    const std::size_t line = length + kRecordEnd.size();
    for (std::size_t r = 0; r < count; ++r, to += line, from += length) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + length - 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + length - 32), last);
        std::memcpy(to + length, kRecordEnd.data(), kRecordEnd.size());
    }
}

// copy_records_ending for records of 32 to 62 characters on machines with 64-column vectors:
// each record but the last in one vector, its line end put in place in the vector and the
// vector stored whole, the columns past the line end overwritten by the next record; the
// last, which nothing follows, as copy_records_ending_in_vectors copies it. Reads and writes
// no character outside the records and their lines.
[[gnu::target("avx2,avx512f,avx512bw")]] void copy_records_ending_in_one_vector(char* to, const char* from,
                                                                              std::size_t count,
                                                                              std::size_t length) {
    const std::size_t line = length + kRecordEnd.size();
    const __mmask64 end_columns = __mmask64{3} << length;
    const __m512i line_end =
        _mm512_mask_set1_epi8(_mm512_maskz_set1_epi8(__mmask64{1} << length, kRecordEnd[0]),
                              __mmask64{1} << (length + 1), kRecordEnd[1]);
    for (std::size_t r = 1; r < count; ++r, to += line, from += length) {
        const __m512i record = _mm512_loadu_si512(from);
        _mm512_storeu_si512(to, _mm512_mask_mov_epi8(record, end_columns, line_end));
    }
    if (count != 0) copy_records_ending_in_vectors(to, from, 1, length);
}
}  // namespace
#endif

void RecordWriter::copy_records_ending(char* to, const char* from, std::size_t count, std::size_t length) {
#if defined(KORVALEN_AVX2_COLUMNS)
    static const bool in_vectors = __builtin_cpu_supports("avx2");
    static const bool in_one_vector = in_vectors && __builtin_cpu_supports("avx512f") &&
                                      __builtin_cpu_supports("avx512bw");
    if (in_one_vector && length >= 32 && length + kRecordEnd.size() <= 64) {
        return copy_records_ending_in_one_vector(to, from, count, length);
    }
    if (in_vectors && length >= 32 && length <= 64) return copy_records_ending_in_vectors(to, from, count, length);
#endif
    const std::size_t line = length + kRecordEnd.size();
    for (std::size_t r = 0; r < count; ++r, to += line, from += length) {
        std::memcpy(to, from, length);
        std::memcpy(to + length, kRecordEnd.data(), kRecordEnd.size());
    }
}

void RecordWriter::send_batches(Position whole, bool record_begun) {
    const char* next = buffer_.get();
    std::size_t left = used_;
    while (left >= batch_end_) {
        const std::size_t size = batch_end_;
        send(next, size, whole, record_begun);
        next += size;
        left -= size;
    }
    std::memmove(buffer_.get(), next, left);
    used_ = left;
}

void RecordWriter::send(const char* data, std::size_t size, Position whole, bool record_begun) {
    if (failed_) return;
    if (in_memory_) {
        memory_.append(data, size);
    } else if (deferred_) {
        deferred_bytes_.append(data, size);
    } else {
        write_to_file(data, size, sent_whole_);
    }
    bytes_sent_ += static_cast<std::int64_t>(size);
    sent_whole_ = whole;
    // The next batch ends where the file reaches a whole number of batches.
    batch_end_ = batch_size_ - static_cast<std::size_t>(bytes_sent_ % static_cast<std::int64_t>(batch_size_));
    if (leads()) {
        follower_mark_pending_ = !record_begun;
        follower_mark_ = record_mark_;
    }
}

void RecordWriter::write_to_file(const char* data, std::size_t size, Position kept) {
    if (std::optional<std::string> error = platform::write_all(handle_, data, size)) {
        failed_ = true;
        // The file keeps the records it took whole before this write (a file that cannot be
        // cut may keep more, which the diagnostic allows for); the follower, those written
        // before the first record lost was begun.
        static_cast<void>(platform::truncate_file(handle_, static_cast<std::uint64_t>(kept.bytes)));
        if (leads() && !follower_mark_pending_) order_->follower->drop_after(follower_mark_);
        throw RunFailure(FailureKind::file_system_error,
                         "cannot write " + label_ + " (records from " + std::to_string(kept.records + 1) +
                             " on are missing or cut short): " + *error);
    }
}

void RecordWriter::flush() {
    if (failed_) {
        used_ = 0;  // a failed file takes nothing more
        return;
    }
    if (follows()) order_->leader->flush();
    if (used_ == 0) return;
    send(buffer_.get(), used_, last_end_, in_record_);
    used_ = 0;
}

void RecordWriter::close() {
    if (failed_) return;
    release_file();
    flush();
    if (handle_ >= 0) {
        std::optional<std::string> error = platform::close_file(std::exchange(handle_, -1));
        if (error) {
            failed_ = true;
            throw RunFailure(FailureKind::file_system_error,
                             "cannot close " + label_ + ": " + *error);
        }
    }
}

}  // namespace korvalen
