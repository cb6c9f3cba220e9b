#pragma once
// Appends records to a file, or to text held in memory, through one large buffer. Every
// record ends with a carriage return and a line feed. A file is taken into use, and its
// earlier content discarded, at its first record, through the descriptor opened for the run;
// one that receives no record is untouched.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform_file.h"

namespace korvalen {

class RecordWriter;

// What ends every record written.
inline constexpr std::string_view kRecordEnd = "\r\n";

// The two file writers of a run: the output leads and the list follows. The list is the
// run's log of what went to the output, so it must never show a record written after one
// the output lacks; within that, each writer sends its records in large batches, when its
// buffer is full or when it is flushed or closed.
// - Before the follower sends, the leader sends all it holds: every leader record written
//   before a follower record reaches its file before that one reaches the follower's. The
//   leader sends without the follower.
// - The leader marks the follower's position (bytes and records written) where each of its
//   batches begins: at a record begun with nothing held, or inside the record under way
//   when a full buffer goes out. When the send of a batch fails, the follower drops what it
//   wrote after the mark, keeping exactly the records written before the first leader
//   record that may be missing, the one the leader's diagnostic names.
// - A failed send of the follower leaves the leader alone: the leader may then hold
//   records written after the follower's lost ones.
// Each role is set when its file is opened; a writer in neither role writes on its own.
struct WriteOrder {
    RecordWriter* leader = nullptr;    // the output file
    RecordWriter* follower = nullptr;  // the list file
};

class RecordWriter {
public:
    // The characters a file writer holds and sends as one batch: the system's cost per byte
    // falls with the size of a write, while a batch still fits the processor's cache between
    // the copy of records into it and the system's copy out (of batches of 256 KiB to 2 MiB,
    // those of 1 MiB made the fastest merges).
    static constexpr std::size_t kFileBufferSize = 1024 * 1024;

    // A writer of a file opened for the run; a file that could not be opened fails at the
    // first record. `label` names the stream in diagnostics.
    RecordWriter(platform::OpenedFile file, std::string label, WriteOrder* order);
    // A writer of the named file, opened now.
    RecordWriter(const std::string& path, std::string label, WriteOrder* order);
    // A writer whose records collect in memory, for engines run away from the file system.
    explicit RecordWriter(std::string label = "text");

    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter();

    // Starts a record; every record is started by this call and ended by end_record(). The
    // records of a run are written one at a time: no writer begins a record while another
    // writer's record is unfinished.
    void begin_record() {
        if (used_ == 0) start_batch();
    }
    // Room for `size` more characters of the current record: write them at the returned
    // place, then commit() how many were written.
    char* room(std::size_t size) {
        if (capacity_ - used_ < size) make_room(size);
        return buffer_.get() + used_;
    }
    void commit(std::size_t size) { used_ += size; }
    void put(std::string_view text);
    void put_blanks(std::size_t count);
    void end_record() {
        std::memcpy(room(kRecordEnd.size()), kRecordEnd.data(), kRecordEnd.size());
        commit(kRecordEnd.size());
        ++records_written_;
        if (in_memory_) flush();
    }
    // Writes `count` whole records laid out one after another in `records`, each ending
    // with kRecordEnd.
    void put_records(std::string_view records, std::int64_t count) {
        begin_record();
        put(records);
        records_written_ += count;
        if (in_memory_) flush();
    }

    // Leaves the file as it was and keeps every record in memory until release_file(): for
    // the list file, until the run knows it is none of the files the run reads.
    void defer_file();
    // Empties the file when records were written, and sends those kept in memory.
    void release_file();

    // Sends every held record to the file, a follower after what its leader holds. Raises a
    // RunFailure when a file cannot take them.
    void flush();
    // Sends what is held and closes the file; a writer whose file failed is closed quietly.
    void close();

    std::int64_t records_written() const { return records_written_; }
    const std::string& label() const { return label_; }
    // The records written so far, for a writer in memory.
    const std::string& text() const { return memory_; }

private:
    // How much has been written: bytes and records, sent or held.
    struct Position {
        std::int64_t bytes = 0;
        std::int64_t records = 0;
    };

    bool leads() const { return order_ != nullptr && order_->leader == this && order_->follower != nullptr; }
    bool follows() const { return order_ != nullptr && order_->follower == this && order_->leader != nullptr; }
    // Takes the file into use at the first record, and marks where a leader's batch begins.
    void start_batch();
    void take_into_use();
    // For a leader, notes the follower's position as the start of the batch now held.
    void mark_follower();
    // For a follower, drops the held records written after `mark`.
    void drop_after(Position mark);
    void make_room(std::size_t size);
    void send(const char* data, std::size_t size);
    // Writes to the file, whose records from `first_record` on are in `data`.
    void write_to_file(const char* data, std::size_t size, std::int64_t first_record);
    void empty_file();

    std::string label_;
    platform::OpenStatus open_status_ = platform::OpenStatus::ok;
    std::string open_error_;  // the system's reason when the file could not be opened
    WriteOrder* order_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    int handle_ = -1;
    bool in_memory_ = false;
    bool in_use_ = false;
    bool deferred_ = false;
    bool failed_ = false;
    std::int64_t records_written_ = 0;
    std::int64_t records_sent_ = 0;  // the records that have reached the file
    std::int64_t bytes_sent_ = 0;
    Position follower_mark_;  // for a leader: the follower's position when its batch began
    std::string memory_;
    std::string deferred_bytes_;  // what was sent while the file was deferred
};

}  // namespace korvalen
