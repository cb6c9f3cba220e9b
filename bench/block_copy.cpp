// A plain copy of files, one after another, to standard output with read and write calls of
// 1 MiB blocks: the reference of what reading and writing the same bytes costs in the kernel
// without a copy inside it.
//
//   korvalen_block_copy FILE...
//   korvalen_block_copy --output-bytes N FILE...
//
// With --output-bytes, the same-I/O floor of a merge: every input read with 1 MiB reads as
// before, but exactly N bytes written, in writes of 256 KiB as the merge's writer makes them,
// spread over the reads in proportion to the input bytes read so far.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kWriteBatch = 256 * 1024;

bool write_all(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(STDOUT_FILENO, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Where the writes of the floor stand: `owed` bytes written by the time all input is read.
struct OutputQuota {
    bool active = false;
    unsigned long long owed = 0;
    unsigned long long input_total = 0;
    unsigned long long input_read = 0;
    unsigned long long written = 0;

    // Writes whole batches up to the share of `owed` that the input read so far stands for,
    // and the last, shorter batch once all of it is read; `block` is what it writes.
    bool catch_up(const char* block) {
        const unsigned long long due =
            input_read >= input_total ? owed
                                      : static_cast<unsigned long long>(static_cast<double>(owed) *
                                                                        static_cast<double>(input_read) /
                                                                        static_cast<double>(input_total));
        while (due - written >= kWriteBatch || (input_read >= input_total && written < owed)) {
            const std::size_t size = owed - written < kWriteBatch ? owed - written : kWriteBatch;
            if (!write_all(block, size)) return false;
            written += size;
        }
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    OutputQuota quota;
    int first = 1;
    if (argc > 2 && std::string_view(argv[1]) == "--output-bytes") {
        quota.active = true;
        quota.owed = std::strtoull(argv[2], nullptr, 10);
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: korvalen_block_copy [--output-bytes N] FILE...\n");
        return 2;
    }
    for (int i = first; quota.active && i < argc; ++i) {
        struct stat status {};
        if (stat(argv[i], &status) != 0) {
            std::fprintf(stderr, "cannot stat %s: %s\n", argv[i], std::strerror(errno));
            return 1;
        }
        quota.input_total += static_cast<unsigned long long>(status.st_size);
    }
    // Aligned to the page, as the kernel copies fastest.
    auto* block = static_cast<char*>(std::aligned_alloc(4096, kBlock));
    std::memset(block, ' ', kBlock);
    for (int i = first; i < argc; ++i) {
        int file = open(argv[i], O_RDONLY);
        if (file < 0) {
            std::fprintf(stderr, "cannot open %s: %s\n", argv[i], std::strerror(errno));
            return 1;
        }
        for (;;) {
            ssize_t got = read(file, block, kBlock);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                std::fprintf(stderr, "cannot read %s: %s\n", argv[i], std::strerror(errno));
                return 1;
            }
            if (got == 0) break;
            bool wrote = false;
            if (quota.active) {
                quota.input_read += static_cast<unsigned long long>(got);
                wrote = quota.catch_up(block);
            } else {
                wrote = write_all(block, static_cast<std::size_t>(got));
            }
            if (!wrote) {
                std::fprintf(stderr, "cannot write: %s\n", std::strerror(errno));
                return 1;
            }
        }
        close(file);
    }
    if (quota.active && !quota.catch_up(block)) {
        std::fprintf(stderr, "cannot write: %s\n", std::strerror(errno));
        return 1;
    }
    std::free(block);
    return 0;
}
