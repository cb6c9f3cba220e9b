#pragma once
// Splits a file, or bytes held in memory, into records: a record ends at a carriage return
// or a line feed, and everything from there through the next line feed belongs to no record.
// Reads the file in large blocks; a record is handed out as a view into the block buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform_file.h"

namespace korvalen {

class RecordReader {
public:
    // A reader of a file opened for the run, taken into use at the first read, where a file
    // that could not be opened fails. `label` names the stream in diagnostics, e.g. input
    // file 2 "a.dat".
    RecordReader(platform::OpenedFile file, std::string label);
    // A reader of the named file, opened now.
    RecordReader(const std::string& path, std::string label);
    // A reader of bytes held in memory, for engines run away from the file system.
    static RecordReader over_bytes(std::string_view bytes, std::string label = "text");

    RecordReader(RecordReader&&) noexcept;
    RecordReader& operator=(RecordReader&&) noexcept;
    ~RecordReader();

    // Takes the next record; false when the file has no record left. The view stays valid
    // until the next call, and the character just past it is a carriage return or a line
    // feed (one is put after a last record that has none), so a scan of the record can
    // stop at that character instead of testing for the end at every step. At least
    // kReadablePastRecord more characters after that one can be read, of no set value, and
    // kReadableBeforeRecord before the record.
    bool next_record(std::string_view& record);
    static constexpr std::size_t kReadablePastRecord = 64;
    static constexpr std::size_t kReadableBeforeRecord = 8;

    // The characters a file is read by at a time: about one data block of the most stations,
    // so that what a read brings is scanned while it is still in the processor's cache.
    static constexpr std::size_t kBlockSize = 32 * 1024;

    // The number of records taken so far, so the number of the current record.
    std::int64_t record_number() const { return record_number_; }
    const std::string& label() const { return label_; }

private:
    RecordReader() = default;
    void take_into_use();
    bool read_more();  // false at end of file
    // A line too long for one look or not held whole, given the line ends that look found
    // (line_end_columns).
    bool next_record_otherwise(std::string_view& record, std::uint64_t line_ends);

    std::string label_;
    platform::OpenStatus open_status_ = platform::OpenStatus::ok;
    std::string open_error_;  // the system's reason when the file could not be opened
    // The held bytes, offsets begin_ and end_ on.
    char* held() const { return buffer_.get() + kReadableBeforeRecord; }

    std::unique_ptr<char[]> buffer_;  // capacity_ bytes, with room before them and slack past them
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;  // first byte not yet taken
    std::size_t end_ = 0;    // one past the last byte read
    int handle_ = -1;
    bool in_use_ = false;
    bool at_end_of_file_ = false;
    std::int64_t record_number_ = 0;
};

}  // namespace korvalen
