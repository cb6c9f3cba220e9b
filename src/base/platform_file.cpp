#include "base/platform_file.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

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

// The text in UTF-16, from the bytes of the given code page; nothing when they are not valid
// in it (checked for UTF-8 only).
std::optional<std::wstring> wide_text(std::string_view text, UINT code_page) {
    const DWORD flags = code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), length);
    return wide;
}

// A name whose bytes are valid UTF-8 is taken as UTF-8 and opened by the wide calls, as a
// name written on any other system is; other bytes go to the ANSI calls, which read them in
// the system's ANSI code page.
HANDLE create_file(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
    if (std::optional<std::wstring> wide = wide_text(path, CP_UTF8)) {
        return CreateFileW(wide->c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    }
    return CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

DWORD file_attributes(const std::string& path) {
    if (std::optional<std::wstring> wide = wide_text(path, CP_UTF8)) return GetFileAttributesW(wide->c_str());
    return GetFileAttributesA(path.c_str());
}

std::optional<FileIdentity> identity_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) == 0) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

OpenedFile open_checked(const std::string& path, DWORD access, DWORD disposition, int mode) {
    OpenedFile opened;
    HANDLE file = create_file(path, access, disposition, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        const DWORD attributes = file_attributes(path);
        opened.identity = identity_of_name(path);
        opened.error = system_reason(code);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            opened.status = OpenStatus::missing;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A directory cannot be opened as a file: the system says only "access denied".
            opened.status = OpenStatus::is_directory;
            opened.error = "it is a directory";
        }
        return opened;
    }
    opened.identity = identity_of(file);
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

// Whatever has the name, file or directory: opening for no access with backup semantics
// works for both.
std::optional<FileIdentity> identity_of_name(const std::string& path) {
    HANDLE file = create_file(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = identity_of(file);
    CloseHandle(file);
    return identity;
}

OpenedFile open_for_reading(const std::string& path) {
    return open_checked(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY);
}

OpenedFile open_for_writing(const std::string& path) {
    return open_checked(path, GENERIC_WRITE, OPEN_ALWAYS, _O_WRONLY);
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

void write_diagnostic(std::string_view line) {
    // A console shows characters, not bytes: the line goes to it in UTF-16, read as the
    // names in it were opened (UTF-8 when valid, the ANSI code page otherwise). A file or a
    // pipe receives the bytes as they are.
    HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (console != nullptr && console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode) != 0) {
        std::optional<std::wstring> wide = wide_text(line, CP_UTF8);
        if (!wide) wide = wide_text(line, CP_ACP);
        if (wide) {
            wide->append(L"\r\n");
            DWORD written = 0;
            const DWORD length = static_cast<DWORD>(wide->size());
            if (WriteConsoleW(console, wide->data(), length, &written, nullptr) != 0) return;
        }
    }
    std::cerr << line << '\n';
}

// The C runtime keeps descriptors 0 to 2 for the standard streams whether or not the process
// has them, so a file of the run never takes their numbers.
void occupy_absent_standard_streams() {}

}  // namespace korvalen::platform

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalen::platform {

// The build asks for 64-bit file offsets (_FILE_OFFSET_BITS), without which a 32-bit system
// refuses to open or measure a file past 2 GiB and cuts sizes to 32 bits.
static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits");

namespace {

std::string system_reason() { return std::strerror(errno); }

FileIdentity identity_of(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

OpenedFile open_checked(const std::string& path, int flags) {
    OpenedFile opened;
    const int handle = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    struct stat info {};
    if (handle < 0) {
        const int code = errno;
        const bool exists = ::stat(path.c_str(), &info) == 0;
        if (exists) opened.identity = identity_of(info);
        opened.error = std::strerror(code);
        // A name that ends in "/" and names nothing fails with EISDIR when it is to be
        // created: it is missing all the same, not a directory.
        if (!exists) opened.status = OpenStatus::missing;
        if (exists && code == EISDIR) opened.status = OpenStatus::is_directory;
        return opened;
    }
    if (fstat(handle, &info) != 0) {
        opened.error = system_reason();
        ::close(handle);
        return opened;
    }
    opened.identity = identity_of(info);
    // A directory opens for reading, but has no records.
    if (S_ISDIR(info.st_mode)) {
        opened.status = OpenStatus::is_directory;
        opened.error = "it is a directory";
        ::close(handle);
        return opened;
    }
    opened.handle = handle;
    opened.status = OpenStatus::ok;
    return opened;
}

}  // namespace

std::optional<FileIdentity> identity_of_name(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return identity_of(info);
}

OpenedFile open_for_reading(const std::string& path) { return open_checked(path, O_RDONLY); }

OpenedFile open_for_writing(const std::string& path) { return open_checked(path, O_WRONLY | O_CREAT); }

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
    // Only a longer file is cut: some file systems (ext4) write a truncated file's whole new
    // content back to disk while it is being closed, even when the cut took nothing away,
    // and the run would wait for that.
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<std::uint64_t>(info.st_size) <= size) return std::nullopt;
    while (ftruncate(handle, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return system_reason();
    }
    return std::nullopt;
}

std::optional<std::string> close_file(int handle) {
    if (::close(handle) != 0) return system_reason();
    return std::nullopt;
}

void write_diagnostic(std::string_view line) { std::cerr << line << '\n'; }

void occupy_absent_standard_streams() {
    for (int number = 0; number <= 2; ++number) {
        if (fcntl(number, F_GETFD) != -1 || errno != EBADF) continue;
        // An open takes the lowest free number, this one, as the numbers below it are open.
        if (::open("/dev/null", O_RDWR) < 0) return;
    }
}

}  // namespace korvalen::platform

#endif

namespace korvalen::platform {

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : status(other.status),
      handle(other.take_handle()),
      identity(other.identity),
      error(std::move(other.error)) {}

OpenedFile::~OpenedFile() {
    if (handle >= 0) close_file(handle);
}

int OpenedFile::take_handle() { return std::exchange(handle, -1); }

FileHandle::FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) close_file(handle_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (handle_ >= 0) close_file(handle_);
}

}  // namespace korvalen::platform
