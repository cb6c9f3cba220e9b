#include "textio/record_writer.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "driver/platform_file.h"
#include "driver/run_failure.h"

namespace korvalen {

namespace {
constexpr std::size_t kMemoryBufferSize = 4096;
}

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
    buffer_ = std::unique_ptr<char[]>(new char[in_memory_ ? kMemoryBufferSize : kFileBufferSize]);
    capacity_ = in_memory_ ? kMemoryBufferSize : kFileBufferSize;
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
    if (!deferred_bytes_.empty()) write_to_file(deferred_bytes_.data(), deferred_bytes_.size(), 1);
    deferred_bytes_ = std::string();
}

void RecordWriter::start_batch() {
    if (!in_use_) take_into_use();
    mark_follower();
}

void RecordWriter::mark_follower() {
    if (!leads()) return;
    const RecordWriter& follower = *order_->follower;
    follower_mark_ = {follower.bytes_sent_ + static_cast<std::int64_t>(follower.used_),
                      follower.records_written_};
}

void RecordWriter::drop_after(Position mark) {
    if (failed_) return;
    // The follower sends only once its leader holds nothing, and the leader marks afresh at
    // the first byte of each batch it then holds: so the follower has sent nothing past the
    // mark of the leader's batch, and everything it wrote after that mark is still here.
    assert(mark.bytes >= bytes_sent_ && mark.bytes <= bytes_sent_ + static_cast<std::int64_t>(used_));
    used_ = static_cast<std::size_t>(mark.bytes - bytes_sent_);
    records_written_ = mark.records;
}

void RecordWriter::make_room(std::size_t size) {
    flush();
    // The batch held from here on begins inside the current record, and the follower has
    // written nothing since that record was begun.
    mark_follower();
    if (capacity_ < size) {
        // A single piece larger than the whole buffer: the buffer grows to hold it.
        buffer_ = std::unique_ptr<char[]>(new char[size]);
        capacity_ = size;
    }
}

void RecordWriter::put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    commit(text.size());
}

void RecordWriter::put_blanks(std::size_t count) {
    std::memset(room(count), ' ', count);
    commit(count);
}

void RecordWriter::send(const char* data, std::size_t size) {
    if (in_memory_) {
        memory_.append(data, size);
        return;
    }
    if (deferred_) {
        deferred_bytes_.append(data, size);
        return;
    }
    write_to_file(data, size, records_sent_ + 1);
}

void RecordWriter::write_to_file(const char* data, std::size_t size, std::int64_t first_record) {
    if (std::optional<std::string> error = platform::write_all(handle_, data, size)) {
        failed_ = true;
        if (leads()) order_->follower->drop_after(follower_mark_);
        // The held records go out together: the records before the first of them are whole
        // in the file, and the write may have stopped anywhere after.
        throw RunFailure(FailureKind::file_system_error,
                         "cannot write " + label_ + " (records from " + std::to_string(first_record) +
                             " on are missing or cut short): " + *error);
    }
}

void RecordWriter::flush() {
    if (failed_) return;
    if (follows()) order_->leader->flush();
    if (used_ == 0) return;
    const std::size_t size = std::exchange(used_, 0);
    send(buffer_.get(), size);
    bytes_sent_ += static_cast<std::int64_t>(size);
    records_sent_ = records_written_;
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
