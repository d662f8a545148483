// SPDX-License-Identifier: GPL-2.0-only
#include "tool/lint/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Closes the descriptor when the owner goes.
class descriptor {
public:
    explicit descriptor(int fd) : fd_(fd) {}
    descriptor(const descriptor &) = delete;
    descriptor &operator=(const descriptor &) = delete;
    ~descriptor()
    {
        if (fd_ >= 0)
            (void)close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool looks_binary(const char *bytes, size_t size)
{
    size_t nuls = 0;
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) {
            // A write separates an appended line from a last line without a line
            // feed by one NUL; runs of them, or many, are binary data.
            if (i + 1 < size && bytes[i + 1] == 0)
                return true;
            ++nuls;
            continue;
        }
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') ||
            c == 0x7f)
            return true;
    }
    return nuls > 0 && nuls * 16 > size;
}

std::string why_not_loadable(const std::string &path)
{
    descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::strerror(errno);
    struct stat info {};
    if (fstat(fd.get(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return std::strerror(EISDIR);
    std::vector<char> bytes;
    char block[65536];
    for (;;) {
        const ssize_t got = read(fd.get(), block, sizeof(block));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::strerror(errno);
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), block, block + got);
    }
    if (looks_binary(bytes.data(), bytes.size()))
        return "not a text file";
    return {};
}
