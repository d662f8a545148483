// Files of the OS abstraction layer over POSIX.  A handle is a file descriptor.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/fault_points.h"
#include "platform/kernel_api.h"

namespace {

using host_faults::call;
using host_faults::outcome;

constexpr uint32_t access_mask = 3;
constexpr uint32_t known_flags = access_mask | AX_O_CREAT | AX_O_TRUNC | AX_O_EXCL;

bool fails(call c)
{
    return host_faults::enter(c) == outcome::fail;
}

// The layer's flags in the host's values, or -1 for a flag it does not know.
int host_open_flags(uint32_t flags)
{
    if (flags & ~known_flags)
        return -1;
    int host;
    switch (flags & access_mask) {
    case AX_O_RDONLY: host = O_RDONLY; break;
    case AX_O_WRONLY: host = O_WRONLY; break;
    case AX_O_RDWR: host = O_RDWR; break;
    default: return -1;
    }
    if (flags & AX_O_CREAT)
        host |= O_CREAT;
    if (flags & AX_O_TRUNC)
        host |= O_TRUNC;
    if (flags & AX_O_EXCL)
        host |= O_EXCL;
    return host | O_CLOEXEC;
}

int open_retrying(const char *path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd == -1 && errno == EINTR);
    return fd;
}

// Opens like open(2), and tells whether this open created the file: without
// O_EXCL an existing file is opened first, and only a missing one is created,
// exclusively, so another creator in between is not mistaken for this one.  A name
// that is neither there nor creatable exclusively (a dangling symbolic link) is
// at last opened as open(2) would, its creation untold.
int open_telling_creation(const char *path, int flags, mode_t mode, bool *created)
{
    *created = false;
    if (!(flags & O_CREAT))
        return open_retrying(path, flags, 0);
    if (flags & O_EXCL) {
        const int fd = open_retrying(path, flags, mode);
        *created = fd != -1;
        return fd;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = open_retrying(path, flags & ~O_CREAT, 0);
        if (fd != -1 || errno != ENOENT)
            return fd;
        fd = open_retrying(path, flags | O_EXCL, mode);
        if (fd != -1 || errno != EEXIST) {
            *created = fd != -1;
            return fd;
        }
    }
    return open_retrying(path, flags, mode);
}

} // namespace

int32_t ax_file_open(const char *path, uint32_t flags, uint32_t mode)
{
    if (fails(call::open))
        return -1;
    const int host_flags = host_open_flags(flags);
    if (!path || host_flags == -1)
        return -1;

    const auto host_mode = static_cast<mode_t>(mode & 07777);
    bool created = false;
    const int fd = open_telling_creation(path, host_flags, host_mode, &created);
    if (fd == -1)
        return -1;
    // The umask narrows a new file's mode; the caller asked for exactly this one.
    if (created && ::fchmod(fd, host_mode) != 0) {
        ::close(fd);
        ::unlink(path);
        return -1;
    }
    return fd;
}

// A size beyond 32 bits, or one that cannot be told, is given as 0xFFFFFFFF: a
// size its reader can never get, so it is refused.
uint32_t ax_file_size(int32_t handle)
{
    struct stat st {};
    if (::fstat(handle, &st) != 0 || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > UINT32_MAX)
        return UINT32_MAX;
    return static_cast<uint32_t>(st.st_size);
}

// From the start of the file, in as many calls as it takes, up to the count or
// the end of the file.
int32_t ax_file_read(int32_t handle, void *dst, uint32_t count)
{
    const outcome how = host_faults::enter(call::read);
    if (how == outcome::fail || count > INT32_MAX || (!dst && count))
        return -1;
    if (how == outcome::shorten) {
        if (count == 0)
            return -1;
        --count;
    }

    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(handle, static_cast<char *>(dst) + done, count - done, done);
        if (n == -1 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t ax_file_write(int32_t handle, const void *src, uint32_t count)
{
    if (fails(call::write) || count > INT32_MAX || (!src && count))
        return -1;
    const host_faults::write_allowance allowed = host_faults::allow_write(count);

    uint32_t done = 0;
    while (done < allowed.bytes) {
        const ssize_t n =
            ::write(handle, static_cast<const char *>(src) + done, allowed.bytes - done);
        if (n == -1 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<uint32_t>(n);
    }
    return allowed.cut ? -1 : static_cast<int32_t>(done);
}

// The handle is released even when the close fails, as close(2) releases it.
int32_t ax_file_close(int32_t handle)
{
    const bool failed = fails(call::close);
    const bool closed = ::close(handle) == 0;
    return failed || !closed ? -1 : 0;
}

int32_t ax_file_sync(int32_t handle)
{
    if (fails(call::sync))
        return -1;
    return ::fsync(handle) == 0 ? 0 : -1;
}

// The permission bits, or 0 when they cannot be told.
uint32_t ax_file_mode(int32_t handle)
{
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return 0;
    return static_cast<uint32_t>(st.st_mode & 07777);
}

int32_t ax_file_rename(const char *from, const char *to)
{
    if (fails(call::rename) || !from || !to)
        return -1;
    return ::rename(from, to) == 0 ? 0 : -1;
}

int32_t ax_file_sync_dir(const char *path)
{
    if (fails(call::sync_dir) || !path)
        return -1;
    const std::string file = path;
    const size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : file.substr(0, slash);

    const int fd = open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd == -1)
        return -1;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced ? 0 : -1;
}

int32_t ax_file_unlink(const char *path)
{
    if (fails(call::unlink) || !path)
        return -1;
    return ::unlink(path) == 0 ? 0 : -1;
}
