// SPDX-License-Identifier: GPL-2.0-only
#include "tool/input/bounded_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Closes an owned descriptor on every way out of read_bounded. Standard input is held unowned and
// so stays open; copying is barred because two holders would close the same number twice.
class descriptor {
public:
    descriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
    descriptor(const descriptor &) = delete;
    descriptor &operator=(const descriptor &) = delete;
    ~descriptor()
    {
        if (owned_ && fd_ >= 0)
            (void)close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

input_kind kind_of_mode(mode_t mode)
{
    if (S_ISREG(mode))
        return input_kind::regular;
    if (S_ISFIFO(mode) || S_ISSOCK(mode))
        return input_kind::stream;
    return input_kind::other;
}

// Meant for modes that are not regular files: whatever matches no test, a regular file included,
// gets the last words.
std::string mode_words(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

// commands_check.cpp recognises this reason by its opening "larger than".
std::string too_large()
{
    return std::string("larger than ") + input_bound_words + ", the most the tool reads";
}

// Reads to the end, waiting for a stream's writer without spinning; false with the
// reason when the bytes pass the bound or a read fails.
bool read_to_end(int fd, size_t bound, std::string &bytes, std::string &why)
{
    char block[65536];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof(block));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // The descriptor is non-blocking, so a stream whose writer is still silent ends up
            // here. poll then sleeps without a time limit, and an interrupted poll just leads to
            // another read.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd wait{fd, POLLIN, 0};
                if (poll(&wait, 1, -1) < 0 && errno != EINTR) {
                    why = std::strerror(errno);
                    return false;
                }
                continue;
            }
            why = std::strerror(errno);
            return false;
        }
        if (got == 0)
            return true;
        // Tested before appending, so `bytes` never grows past the bound; exactly `bound` bytes
        // are still accepted.
        if (bytes.size() + static_cast<size_t>(got) > bound) {
            why = too_large();
            return false;
        }
        bytes.append(block, static_cast<size_t>(got));
    }
}

} // namespace

// "-" is a stream here whatever standard input really is, whereas read_bounded looks at the
// descriptor: with a file redirected into it, it reports a regular one.
input_kind kind_of(const std::string &path, std::string *why)
{
    if (path == "-")
        return input_kind::stream;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (why)
            *why = std::strerror(errno);
        return errno == ENOENT ? input_kind::missing : input_kind::other;
    }
    return kind_of_mode(info.st_mode);
}

std::string kind_words(const std::string &path)
{
    struct stat info {};
    if (path == "-")
        return "standard input";
    if (stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    return mode_words(info.st_mode);
}

input_read read_bounded(const std::string &path, size_t bound)
{
    input_read result;
    // Without O_NONBLOCK, opening a FIFO waits for a writer, maybe for ever.
    const bool standard_input = path == "-";
    descriptor fd(standard_input ? 0 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC),
                  !standard_input);
    if (fd.get() < 0) {
        // errno is read at once, before another call can change it.
        result.kind = errno == ENOENT ? input_kind::missing : input_kind::other;
        result.why = std::strerror(errno);
        return result;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so what is judged is what gets read even if
    // the path is replaced meanwhile.
    if (fstat(fd.get(), &info) != 0) {
        result.kind = input_kind::other;
        result.why = std::strerror(errno);
        return result;
    }
    result.kind = kind_of_mode(info.st_mode);
    // Drops the file type: 0100644 becomes 0644.
    result.mode = info.st_mode & 07777;
    if (result.kind == input_kind::other) {
        result.why = S_ISDIR(info.st_mode) ? std::strerror(EISDIR)
                                           : "not a regular file but " + mode_words(info.st_mode);
        return result;
    }
    // Only a regular file's size is known beforehand; one that grows after this test is still
    // stopped by read_to_end.
    if (result.kind == input_kind::regular && static_cast<uint64_t>(info.st_size) > bound) {
        result.why = too_large();
        return result;
    }
    // A partial read is thrown away, so bytes never come together with a reason.
    if (!read_to_end(fd.get(), bound, result.bytes, result.why))
        result.bytes.clear();
    return result;
}
