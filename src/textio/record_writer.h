#pragma once
// Appends records to a file, or to text held in memory, through one large buffer. Every
// record ends with a carriage return and a line feed. A file is taken into use, and its
// earlier content discarded, at its first record; one that receives no record is untouched.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korvalen {

class RecordWriter;

// Keeps the records of several files reaching their files in the order they were written:
// a writer that starts a record first sends out what the last writer still holds. So when
// a write fails, no record written after it has reached any file.
struct WriteOrder {
    RecordWriter* holding = nullptr;  // the writer that wrote last
};

class RecordWriter {
public:
    // A writer of the named file; `label` names the stream in diagnostics.
    RecordWriter(std::string path, std::string label, WriteOrder* order);
    // A writer whose records collect in memory, for engines run away from the file system.
    explicit RecordWriter(std::string label = "text");

    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter();

    // Starts a record; every record is started by this call and ended by end_record().
    void begin_record() {
        if (!in_use_ || (order_ != nullptr && order_->holding != this)) take_turn();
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
        char* place = room(2);
        place[0] = '\r';
        place[1] = '\n';
        commit(2);
        ++records_written_;
        if (in_memory_) flush();
    }

    // Sends every held record to the file. Raises a RunFailure when the file cannot take them.
    void flush();
    // Sends what is held and closes the file; a writer whose file failed is closed quietly.
    void close();

    std::int64_t records_written() const { return records_written_; }
    const std::string& label() const { return label_; }
    // The records written so far, for a writer in memory.
    const std::string& text() const { return memory_; }

private:
    // Takes the file into use at the first record, and the turn to write from another writer.
    void take_turn();
    void take_into_use();
    void make_room(std::size_t size);
    void send(const char* data, std::size_t size);

    std::string path_;
    std::string label_;
    WriteOrder* order_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    int handle_ = -1;
    bool in_memory_ = false;
    bool in_use_ = false;
    bool failed_ = false;
    std::int64_t records_written_ = 0;
    std::int64_t records_sent_ = 0;  // the records that have reached the file
    std::string memory_;
};

}  // namespace korvalen
