#pragma once
// Appends records to a file, or to text held in memory, through one large buffer. Every
// record ends with a carriage return and a line feed. A file is taken into use, and its
// earlier content discarded, at its first record, through the descriptor opened for the run;
// one that receives no record is untouched.

#include <algorithm>
#include <cassert>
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
// the output lacks; within that, each writer sends its records in large batches.
// - A batch ends where the file reaches a whole multiple of kBatchSize bytes, wherever that
//   falls in a record: the system takes whole, aligned pages fastest. The rest goes out at
//   a flush or when the file is closed.
// - Before the follower sends, the leader sends all it holds: every leader record written
//   before a follower record reaches its file before that one reaches the follower's. The
//   leader sends without the follower.
// - When a send fails, the writer cuts its file back to the records that earlier batches
//   took whole: none is left cut short where the file can be cut. The first record lost is
//   the one the diagnostic names; for the leader, the follower then drops what it wrote
//   after that record was begun, so that it keeps exactly the records written before it.
// - A failed send of the follower leaves the leader alone: the leader may then hold
//   records written after the follower's lost ones.
// Each role is set when its file is opened; a writer in neither role writes on its own.
struct WriteOrder {
    RecordWriter* leader = nullptr;    // the output file
    RecordWriter* follower = nullptr;  // the list file
};

class RecordWriter {
public:
    // The characters a file writer sends as one batch. The file system takes a write fastest
    // when it covers whole aligned runs of 64 KiB of the file (batches of 252 KiB took 13%
    // longer than batches of 256 KiB), and a batch should still fit the processor's cache
    // between the copy of records into it and the system's copy out (of batches of 128 KiB
    // to 1 MiB, those of 256 KiB made the fastest merges).
    static constexpr std::size_t kBatchSize = 256 * 1024;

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
        if (!in_use_) take_into_use();
        in_record_ = true;
        if (leads()) mark_follower();
    }
    // Room for `size` more characters of the current record: write them at the returned
    // place, then commit() how many were written.
    char* room(std::size_t size) {
        if (capacity_ - used_ < size) make_room(size);
        return buffer_.get() + used_;
    }
    void commit(std::size_t size) {
        used_ += size;
        if (used_ >= batch_end_) send_batches(last_end_, true);
    }
    void put(std::string_view text);
    void put_blanks(std::size_t count);
    void end_record() {
        const Position before = last_end_;
        std::memcpy(room(kRecordEnd.size()), kRecordEnd.data(), kRecordEnd.size());
        used_ += kRecordEnd.size();
        ++records_written_;
        last_end_ = position();
        in_record_ = false;
        if (used_ > batch_end_) {
            send_batches(before, true);  // the batch ends inside the record's end
        } else if (used_ == batch_end_) {
            send_batches(last_end_, false);
        }
        if (in_memory_) flush();
    }
    // Writes whole records laid out one after another in `records`, each `record_size`
    // characters long and ending with kRecordEnd.
    void put_records(std::string_view records, std::size_t record_size);
    // Writes whole records laid end to end in `records`, each `Length` characters long, each
    // with kRecordEnd after it.
    template <std::size_t Length>
    void put_records_ending(std::string_view records);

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
    Position position() const { return {bytes_sent_ + static_cast<std::int64_t>(used_), records_written_}; }
    void take_into_use();
    void allocate(std::size_t capacity);
    // For a leader, notes the follower's position as that of the record now begun.
    void mark_follower();
    // For a follower, drops the held records written after `mark`.
    void drop_after(Position mark);
    void make_room(std::size_t size);
    // Sends the held characters up to the end of each batch they fill, and keeps the rest
    // for the next batch. `whole` is the position after the last record they hold whole,
    // and `record_begun` says whether the first record they do not hold whole was begun.
    void send_batches(Position whole, bool record_begun);
    // Sends `size` characters, with `whole` and `record_begun` as for send_batches.
    void send(const char* data, std::size_t size, Position whole, bool record_begun);
    // Writes to the file; on failure cuts it back to `kept`, what it held whole before.
    void write_to_file(const char* data, std::size_t size, Position kept);
    // Copies `count` records of `length` characters laid end to end at `from` to `to`, each
    // with kRecordEnd after it.
    static void copy_records_ending(char* to, const char* from, std::size_t count, std::size_t length);
    void empty_file();

    // Past a batch, room for the record under way when the batch fills: the longest record a
    // layout writes fits, and a longer piece has what is held sent first.
    static constexpr std::size_t kRoomPastBatch = 4096;

    // A buffer aligned to a page, so that a batch is whole pages in memory as in the file.
    struct PageAligned {
        void operator()(char* buffer) const;
    };

    std::string label_;
    platform::OpenStatus open_status_ = platform::OpenStatus::ok;
    std::string open_error_;  // the system's reason when the file could not be opened
    WriteOrder* order_ = nullptr;
    std::unique_ptr<char[], PageAligned> buffer_;
    // The buffer holds a batch and room past it for the record under way when the batch
    // fills: that much more than a batch.
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t batch_size_ = 0;
    std::size_t batch_end_ = 0;  // the held characters that end the batch under way
    int handle_ = -1;
    bool in_memory_ = false;
    bool in_use_ = false;
    bool in_record_ = false;
    bool deferred_ = false;
    bool failed_ = false;
    std::int64_t records_written_ = 0;
    std::int64_t bytes_sent_ = 0;
    Position last_end_;    // after the last record ended
    Position sent_whole_;  // after the last record that the file took whole
    // For a leader: the follower's position when the record under way was begun, and when
    // the first record the file has not taken whole was begun (unless that record is still
    // to begin, as follower_mark_pending_ says).
    Position record_mark_;
    Position follower_mark_;
    bool follower_mark_pending_ = true;
    std::string memory_;
    std::string deferred_bytes_;  // what was sent while the file was deferred
};

template <std::size_t Length>
void RecordWriter::put_records_ending(std::string_view records) {
    constexpr std::size_t kLine = Length + kRecordEnd.size();
    static_assert(kLine <= kRoomPastBatch, "a record and its end fit in the room past a batch");
    assert(records.size() % Length == 0);
    begin_record();
    const Position start = position();
    const std::size_t count = records.size() / Length;
    std::size_t done = 0;
    while (done != count) {
        // The records that start before the batch's end; each fits in the room past the batch.
        const std::size_t fit = std::min(count - done, (batch_end_ - used_ + kLine - 1) / kLine);
        copy_records_ending(buffer_.get() + used_, records.data() + done * Length, fit, Length);
        used_ += fit * kLine;
        done += fit;
        if (used_ >= batch_end_) {
            // The records that end within the batch are whole; those after it were all begun
            // with the first.
            const auto whole = static_cast<std::int64_t>(used_ == batch_end_ ? done : done - 1);
            send_batches({start.bytes + whole * static_cast<std::int64_t>(kLine), start.records + whole},
                         used_ != batch_end_ || done != count);
        }
    }
    records_written_ += static_cast<std::int64_t>(count);
    last_end_ = position();
    in_record_ = false;
    if (in_memory_) flush();
}

}  // namespace korvalen
