#pragma once
// Splits a file, or bytes held in memory, into records: a record ends at a carriage return
// or a line feed, and everything from there through the next line feed belongs to no record.
// Reads the file in large blocks into a window of bounded size; a record is handed out as a
// view into the window, and one longer than the window in pieces, so that memory stays the
// same whatever the length of the lines.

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
    // A reader of bytes held in memory that takes them in blocks of `window` characters
    // into a window of that size, as it takes a file's, for engines shown long records.
    static RecordReader over_bytes_in_window(std::string_view bytes, std::size_t window,
                                             std::string label = "text");

    RecordReader(RecordReader&&) noexcept;
    RecordReader& operator=(RecordReader&&) noexcept;
    ~RecordReader();

    // Takes the next record, skipping what was left of the one before; false when the file
    // has no record left. The view stays valid until the next call, and the character just
    // past it is a carriage return or a line feed (one is put after a last record that has
    // none, and after a piece of a longer record), so a scan of the record can stop at that
    // character instead of testing for the end at every step. At least kReadablePastRecord
    // more characters after that one can be read, of no set value, and
    // kReadableBeforeRecord before the record.
    //
    // A record longer than the window is handed out in pieces: the view is then its first
    // piece, and record_continues() is true.
    bool next_record(std::string_view& record);
    static constexpr std::size_t kReadablePastRecord = 64;
    static constexpr std::size_t kReadableBeforeRecord = 16;

    // Takes the next record as next_record does, but a line whose first kFirstPieceSize
    // characters are held and hold no line end is handed out at once, without looking
    // further for its end: its first piece is a copy of those characters, and
    // record_continues() is true. The caller either takes the line's text from the piece's
    // start on as it is held (line_from_first_piece(), pass_line_from()) or goes on to the
    // next piece (more_of_record()), whose end is then looked for from the piece's.
    bool next_record_or_first_piece(std::string_view& record);
    static constexpr std::size_t kFirstPieceSize = 128;
    // The characters held from a first piece's start on where the file and the window allow.
    static constexpr std::size_t kFirstPieceLine = 32 * 1024;
    // While the first piece is the piece last handed out: the line from its start on as
    // far as it is held, the reader's slack past it (none otherwise).
    std::string_view line_from_first_piece() const {
        return in_first_piece_ ? std::string_view(held() + begin_, end_ - begin_) : std::string_view();
    }
    // Passes over the first `bytes` of line_from_first_piece(), which hold no line end, and
    // the rest of their line; the next record is the one after it.
    void pass_line_from(std::size_t bytes);
    // Hands out the rest of the line from its first `bytes` of line_from_first_piece() on,
    // which hold no line end, as the next piece of its record.
    void more_of_line_from(std::string_view& piece, std::size_t bytes);

    // The bytes held from the next record on, as far as they have been read, the reader's
    // slack past them cleared (none before the first record is taken, nor while the line of
    // the record last handed out is unfinished); valid until the next call.
    std::string_view held_ahead() const {
        return !in_use_ || unfinished_line_ ? std::string_view() : std::string_view(held() + begin_, end_ - begin_);
    }
    // Passes over the first `bytes` of held_ahead(), which the caller has found to be `count`
    // whole records, each ending in a line feed and holding no carriage return before its end.
    void pass_records(std::size_t bytes, std::int64_t count) {
        begin_ += bytes;
        record_number_ += count;
    }

    // Whether the current record goes on past the view last handed out.
    bool record_continues() const { return record_continues_; }
    // Takes the next piece of the current record, its first `carried` characters being the
    // last of the piece before (at most max_carried()), as next_record hands out records.
    // False when the record has no further piece.
    bool more_of_record(std::string_view& piece, std::size_t carried);
    std::size_t max_carried() const { return window_limit_ / 2; }
    // The columns of the current record that lie before the view last handed out.
    std::uint64_t columns_before_piece() const { return columns_before_piece_; }

    // The characters a file is read by at a time: a few data blocks of the most stations, so
    // that what a read brings is scanned while it is still in the processor's cache (of
    // reads of 16 to 128 KiB, those of 64 KiB made the fastest merges).
    static constexpr std::size_t kBlockSize = 64 * 1024;
    // The most characters held at a time: a data block of the most stations on one line is
    // held whole, and the windows of the most inputs stay within a few MiB.
    static constexpr std::size_t kWindowSize = 256 * 1024;

    // The number of records taken so far, so the number of the current record.
    std::int64_t record_number() const { return record_number_; }
    const std::string& label() const { return label_; }

private:
    RecordReader() = default;
    void take_into_use();
    bool read_more();  // false at end of file
    // A line too long for one look or not held whole, given the line ends that look found
    // (line_end_columns).
    [[gnu::noinline]] bool next_record_otherwise(std::string_view& record, std::uint64_t line_ends);
    // Hands out the held bytes from begin_ on, as far as the record's end or the window's,
    // reading more when they hold neither; `scanned` of them are known to hold no line end.
    void take_record_part(std::string_view& part, std::size_t scanned, std::uint64_t line_ends);
    // Passes over what is left of the line before the next record: up to and through its
    // line feed when to_line_feed_ is set.
    [[gnu::noinline]] void finish_line();

    std::string label_;
    platform::OpenStatus open_status_ = platform::OpenStatus::ok;
    std::string open_error_;  // the system's reason when the file could not be opened
    // The held bytes, offsets begin_ and end_ on.
    char* held() const { return buffer_.get() + kReadableBeforeRecord; }

    std::unique_ptr<char[]> buffer_;  // capacity_ bytes, with room before them and slack past them
    // The copy of a first piece, with a line feed after it, room before it and slack past it;
    // in_first_piece_ while it is the piece last handed out, begin_ still at its line's start.
    std::unique_ptr<char[]> first_piece_;
    bool in_first_piece_ = false;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;  // first byte not yet taken
    std::size_t end_ = 0;    // one past the last byte read
    std::size_t window_limit_ = kWindowSize;  // the most that capacity_ grows to
    // The bytes from begin_ up to and through the next line feed belong to no record still
    // to come: the rest of the current record, or of a line after its carriage return.
    bool to_line_feed_ = false;
    // Set with to_line_feed_ and by a record handed out in pieces: the line of the record
    // last handed out is left to finish before the next record.
    bool unfinished_line_ = false;
    bool record_continues_ = false;
    std::uint64_t columns_before_piece_ = 0;
    // The bytes of a reader over bytes in a window; none for a file.
    struct BytesSource;
    std::unique_ptr<BytesSource> source_;
    platform::FileHandle file_;
    bool in_use_ = false;
    bool at_end_of_file_ = false;
    std::int64_t record_number_ = 0;
};

}  // namespace korvalen
