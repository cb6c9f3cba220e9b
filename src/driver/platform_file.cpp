#include "driver/platform_file.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32

// Files are opened with the system's own calls, so that a directory and a missing file tell
// apart, and are then handed to the C runtime as a descriptor number in binary mode: the
// bytes of a record, carriage return and line feed included, pass through unchanged.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <fcntl.h>
#include <io.h>

namespace korvalen::platform {

namespace {

// Like a POSIX file, an open file lets any other stream of the run read or write it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one system call reads or writes.
constexpr std::size_t kChunk = 1U << 30;

std::string system_reason(DWORD code) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == '.' || text[length - 1] == ' ')) {
        --length;
    }
    if (length == 0) return "system error " + std::to_string(code);
    return std::string(text, length);
}

std::string last_reason() { return system_reason(GetLastError()); }

HANDLE system_handle(int handle) { return reinterpret_cast<HANDLE>(_get_osfhandle(handle)); }

bool names_directory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

OpenedFile open_checked(const std::string& path, DWORD access, DWORD disposition, int mode) {
    OpenedFile opened;
    HANDLE file = CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // A directory cannot be opened as a file: the system says only "access denied".
        if (names_directory(path)) {
            opened.status = OpenStatus::is_directory;
            opened.error = "it is a directory";
        } else {
            opened.error = system_reason(code);
        }
        return opened;
    }
    opened.handle = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), mode | _O_BINARY);
    if (opened.handle < 0) {
        opened.error = std::strerror(errno);
        CloseHandle(file);
        return opened;
    }
    opened.status = OpenStatus::ok;
    return opened;
}

}  // namespace

bool file_exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    // Opening for no access with backup semantics works for files and directories alike.
    HANDLE file = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!known) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<std::string> create_empty_file(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // Whatever already has the name, file, directory or device, is left for its first use.
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS || file_exists(path)) {
            return std::nullopt;
        }
        return system_reason(code);
    }
    if (CloseHandle(file) == 0) return last_reason();
    return std::nullopt;
}

OpenedFile open_for_reading(const std::string& path) {
    return open_checked(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY);
}

OpenedFile open_for_replacing(const std::string& path) {
    return open_checked(path, GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY);
}

std::ptrdiff_t read_some(int handle, char* buffer, std::size_t size, std::string& error) {
    DWORD got = 0;
    if (ReadFile(system_handle(handle), buffer, static_cast<DWORD>(std::min(size, kChunk)), &got,
                 nullptr) == 0) {
        DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
        error = system_reason(code);
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::optional<std::string> write_all(int handle, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD put = 0;
        if (WriteFile(system_handle(handle), data, static_cast<DWORD>(std::min(size, kChunk)), &put,
                      nullptr) == 0) {
            return last_reason();
        }
        // A write that takes nothing would be tried for ever; the device takes no more.
        if (put == 0) return std::string("the device takes no more data");
        data += put;
        size -= put;
    }
    return std::nullopt;
}

std::optional<std::string> truncate_file(int handle, std::uint64_t size) {
    HANDLE file = system_handle(handle);
    if (GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER length{};
    if (GetFileSizeEx(file, &length) == 0) return last_reason();
    if (static_cast<std::uint64_t>(length.QuadPart) <= size) return std::nullopt;
    // The end is set at the file pointer, which is then put back.
    LARGE_INTEGER position{};
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0 ||
        SetFilePointerEx(file, end, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(file) == 0 ||
        SetFilePointerEx(file, position, nullptr, FILE_BEGIN) == 0) {
        return last_reason();
    }
    return std::nullopt;
}

std::optional<std::string> close_file(int handle) {
    // Closing the descriptor closes the system's handle under it.
    if (_close(handle) != 0) return std::strerror(errno);
    return std::nullopt;
}

}  // namespace korvalen::platform

#else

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
    OpenedFile opened = open_checked(path, O_WRONLY | O_CREAT);
    if (opened.status != OpenStatus::ok) return opened;
    if (std::optional<std::string> error = truncate_file(opened.handle, 0)) {
        opened.status = OpenStatus::failed;
        opened.error = *error;
        ::close(opened.handle);
        opened.handle = -1;
    }
    return opened;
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

std::optional<std::string> truncate_file(int handle, std::uint64_t size) {
    struct stat info {};
    if (fstat(handle, &info) != 0) return system_reason();
    // Only what lies past `size` is cut: some file systems (ext4) write the whole new
    // content of a truncated file back to disk while it is being closed, even of a file
    // that was no longer already, and the run would wait for that.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) <= size) return std::nullopt;
    while (ftruncate(handle, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return system_reason();
    }
    return std::nullopt;
}

std::optional<std::string> close_file(int handle) {
    if (::close(handle) != 0) return system_reason();
    return std::nullopt;
}

}  // namespace korvalen::platform

#endif
