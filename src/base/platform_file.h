#pragma once
// The operating-system calls of the program's files, and nothing else: every other part
// reads and writes files through the record reader and writer built on these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvalen::platform {

// What makes two names the same file: links and different spellings of one path agree.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum class OpenStatus {
    ok,
    missing,       // nothing has the name; for writing, and no file could be made there
    is_directory,  // the name is a directory's
    failed,        // the file is there but cannot be used, for example for want of permission
};

// A file opened once for the whole run, closed with this object unless its handle is taken.
// One that could not be opened keeps the system's reason, so that the failure can be raised
// at the first use of its stream.
struct OpenedFile {
    OpenStatus status = OpenStatus::failed;
    int handle = -1;
    // The opened file's, or when it could not be opened, that of whatever has the name.
    std::optional<FileIdentity> identity;
    std::string error;  // the system's reason, when not ok

    OpenedFile() = default;
    OpenedFile(OpenedFile&& other) noexcept;
    ~OpenedFile();
    int take_handle();
};

// Whatever has the name, without opening it; nothing when nothing has it.
std::optional<FileIdentity> identity_of_name(const std::string& path);

OpenedFile open_for_reading(const std::string& path);
// Opens for writing, creating the file when absent; what it holds stays until it is cut.
OpenedFile open_for_writing(const std::string& path);

// Reads up to `size` bytes; returns the count (0 at end of file) or -1 with `error` set.
std::ptrdiff_t read_some(int handle, char* buffer, std::size_t size, std::string& error);
// Writes all `size` bytes; returns the system's reason on failure.
std::optional<std::string> write_all(int handle, const char* data, std::size_t size);
// Cuts a file longer than `size` bytes to `size`, leaving the position of the next write
// where it was; a file no longer than that, a device or a pipe is left as it is. Returns the
// system's reason on failure.
std::optional<std::string> truncate_file(int handle, std::uint64_t size);
std::optional<std::string> close_file(int handle);

// The handle of an open file, which closes it when it goes; moved, never copied.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int handle) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle();

    int get() const { return handle_; }

private:
    int handle_ = -1;  // -1 for none
};

// Writes a diagnostic line to standard error, so that a console shows the names in it as
// the file system took them.
void write_diagnostic(std::string_view line);

// Gives each of standard input, output and error that the program was started without the
// null device, before any file is opened: a file of the run would otherwise take that number,
// and a diagnostic or a name request would then write into it or read from it.
void occupy_absent_standard_streams();

}  // namespace korvalen::platform
