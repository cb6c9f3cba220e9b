#include "driver/platform_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalen::platform {

namespace {

std::string system_reason() { return std::strerror(errno); }

bool is_directory(int handle) {
    struct stat info {};
    return fstat(handle, &info) == 0 && S_ISDIR(info.st_mode);
}

OpenedFile open_checked(const std::string& path, int flags) {
    OpenedFile opened;
    opened.handle = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (opened.handle < 0) {
        opened.status = errno == EISDIR ? OpenStatus::is_directory : OpenStatus::failed;
        opened.error = system_reason();
        return opened;
    }
    if (is_directory(opened.handle)) {
        ::close(opened.handle);
        opened.handle = -1;
        opened.status = OpenStatus::is_directory;
        opened.error = "it is a directory";
        return opened;
    }
    opened.status = OpenStatus::ok;
    return opened;
}

}  // namespace

bool file_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<std::string> create_empty_file(const std::string& path) {
    int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) {
        if (errno == EEXIST) return std::nullopt;
        return system_reason();
    }
    return close_file(handle);
}

OpenedFile open_for_reading(const std::string& path) { return open_checked(path, O_RDONLY); }

OpenedFile open_for_replacing(const std::string& path) {
    return open_checked(path, O_WRONLY | O_CREAT | O_TRUNC);
}

std::ptrdiff_t read_some(int handle, char* buffer, std::size_t size, std::string& error) {
    for (;;) {
        ssize_t got = ::read(handle, buffer, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error = errno == EISDIR ? "it is a directory" : system_reason();
        return -1;
    }
}

std::optional<std::string> write_all(int handle, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::write(handle, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return system_reason();
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return std::nullopt;
}

std::optional<std::string> close_file(int handle) {
    if (::close(handle) != 0) return system_reason();
    return std::nullopt;
}

}  // namespace korvalen::platform
