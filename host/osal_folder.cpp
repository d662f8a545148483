// SPDX-License-Identifier: GPL-2.0-only
// The folder calls of the OS abstraction layer over POSIX: the writers' lock, the
// temporary file of one writer, and the leftovers of writers that died.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/seam/ax_osal.h"
#include "host/fault_points.h"
#include "host/folder_of.h"

namespace {

using host_faults::call;
using host_faults::outcome;

uint64_t now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void sleep_ms(unsigned ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

} // namespace

// flock(2), as the module takes it on the same folder: the two kinds of lock the
// kernel keeps apart are the same kind here.  Tried without blocking, then again
// after growing pauses until the bound, so that no writer waits forever.
int32_t ax_file_lock_folder(const char *path, uint32_t wait_ms)
{
    if (host_faults::enter(call::lock) == outcome::fail)
        return -ENOLCK;
    if (!path)
        return -EINVAL;
    const std::string folder = host_paths::folder_of(path);
    int fd;
    do
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd == -1 && errno == EINTR);
    if (fd == -1)
        return -errno;
    const uint64_t deadline = now_ms() + wait_ms;
    unsigned pause = 1;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(fd);
            return -error;
        }
        const uint64_t now = now_ms();
        if (now >= deadline) {
            ::close(fd);
            return -EWOULDBLOCK;
        }
        sleep_ms(static_cast<unsigned>(std::min<uint64_t>(pause, deadline - now)));
        pause = pause < 16 ? pause * 2 : 16;
    }
}

void ax_file_unlock(int32_t handle)
{
    if (handle < 0)
        return;
    (void)::flock(handle, LOCK_UN);
    ::close(handle);
}

int32_t ax_file_create_temp(char *name_template, uint32_t mode)
{
    if (host_faults::enter(call::open) == outcome::fail)
        return -EIO;
    if (!name_template)
        return -EINVAL;
    const int fd = ::mkostemp(name_template, O_CLOEXEC);
    if (fd == -1)
        return -errno;
    // mkostemp makes the file 0600; the writer asks for the mode of the file it
    // replaces.
    if (::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name_template);
        return -error;
    }
    return fd;
}

int32_t ax_file_remove_leftovers(const char *path, const char *suffix)
{
    if (!path || !suffix)
        return -EINVAL;
    const std::string folder = host_paths::folder_of(path);
    const std::string prefix = host_paths::name_of(path) + suffix;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return -errno;
    const int dir_fd = ::dirfd(dir);
    int32_t removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        struct stat st {};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (host_faults::enter(call::unlink) == outcome::fail)
            continue;
        if (::unlinkat(dir_fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}
