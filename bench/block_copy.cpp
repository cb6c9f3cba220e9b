// A plain copy of files, one after another, to standard output with read and write calls of
// 1 MiB blocks: the reference of what reading and writing the same bytes costs in the kernel
// without a copy inside it.
//
//   korvalen_block_copy FILE...

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

constexpr std::size_t kBlock = 1 << 20;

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvalen_block_copy FILE...\n");
        return 2;
    }
    // Aligned to the page, as the kernel copies fastest.
    auto* block = static_cast<char*>(std::aligned_alloc(4096, kBlock));
    for (int i = 1; i < argc; ++i) {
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
            if (!write_all(block, static_cast<std::size_t>(got))) {
                std::fprintf(stderr, "cannot write: %s\n", std::strerror(errno));
                return 1;
            }
        }
        close(file);
    }
    std::free(block);
    return 0;
}
