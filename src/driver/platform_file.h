#pragma once
// The operating-system calls of the program's files, and nothing else: every other part
// reads and writes files through the record reader and writer built on these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvalen::platform {

// What makes two names the same file: links and different spellings of one path agree.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

bool file_exists(const std::string& path);
std::optional<FileIdentity> file_identity(const std::string& path);

enum class OpenStatus { ok, is_directory, failed };

struct OpenedFile {
    OpenStatus status = OpenStatus::failed;
    int handle = -1;
    std::string error;  // the system's reason, when not ok
};

// Creates an empty file where none exists; returns the system's reason on failure.
std::optional<std::string> create_empty_file(const std::string& path);

OpenedFile open_for_reading(const std::string& path);
// Opens for writing and discards the earlier content.
OpenedFile open_for_replacing(const std::string& path);

// Reads up to `size` bytes; returns the count (0 at end of file) or -1 with `error` set.
std::ptrdiff_t read_some(int handle, char* buffer, std::size_t size, std::string& error);
// Writes all `size` bytes; returns the system's reason on failure.
std::optional<std::string> write_all(int handle, const char* data, std::size_t size);
// Cuts a file longer than `size` bytes to `size`, leaving the position of the next write
// where it was; a file no longer than that, a device or a pipe is left as it is. Returns the
// system's reason on failure.
std::optional<std::string> truncate_file(int handle, std::uint64_t size);
std::optional<std::string> close_file(int handle);

}  // namespace korvalen::platform
