#include "textio/record_writer.h"

#include <cstring>
#include <utility>

#include "driver/platform_file.h"
#include "driver/run_failure.h"

namespace korvalen {

namespace {
constexpr std::size_t kBufferSize = 1024 * 1024;
constexpr std::size_t kMemoryBufferSize = 4096;
}

RecordWriter::RecordWriter(std::string path, std::string label, WriteOrder* order)
    : path_(std::move(path)), label_(std::move(label)), order_(order) {}

RecordWriter::RecordWriter(std::string label) : label_(std::move(label)), in_memory_(true) {}

RecordWriter::~RecordWriter() {
    if (handle_ >= 0) platform::close_file(handle_);
}

void RecordWriter::take_into_use() {
    in_use_ = true;
    buffer_ = std::make_unique<char[]>(in_memory_ ? kMemoryBufferSize : kBufferSize);
    capacity_ = in_memory_ ? kMemoryBufferSize : kBufferSize;
    if (in_memory_) return;
    platform::OpenedFile opened = platform::open_for_replacing(path_);
    if (opened.status == platform::OpenStatus::is_directory) {
        failed_ = true;
        throw RunFailure(FailureKind::unusable_name,
                         "cannot write " + label_ + ": it names a directory, not a file");
    }
    if (opened.status != platform::OpenStatus::ok) {
        failed_ = true;
        throw RunFailure(FailureKind::file_system_error,
                         "cannot open " + label_ + " for writing: " + opened.error);
    }
    handle_ = opened.handle;
}

void RecordWriter::take_turn() {
    if (order_ != nullptr && order_->holding != this) {
        if (order_->holding != nullptr) order_->holding->flush();
        order_->holding = this;
    }
    if (!in_use_) take_into_use();
}

void RecordWriter::make_room(std::size_t size) {
    flush();
    if (capacity_ < size) {
        // A single piece larger than the whole buffer: the buffer grows to hold it.
        buffer_ = std::make_unique<char[]>(size);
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
    if (std::optional<std::string> error = platform::write_all(handle_, data, size)) {
        failed_ = true;
        // The held records go out together: the records before the first of them are whole
        // in the file, and the write may have stopped anywhere after.
        throw RunFailure(FailureKind::file_system_error,
                         "cannot write " + label_ + " (records from " + std::to_string(records_sent_ + 1) +
                             " on are missing or cut short): " + *error);
    }
}

void RecordWriter::flush() {
    if (failed_ || used_ == 0) return;
    send(buffer_.get(), std::exchange(used_, 0));
    records_sent_ = records_written_;
}

void RecordWriter::close() {
    if (failed_) return;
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
