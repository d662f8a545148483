// SPDX-License-Identifier: GPL-2.0-only
// Files of the OS abstraction layer over POSIX.  A handle is a file descriptor.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file/file_error.h"
#include "core/seam/kernel_api.h"
#include "host/fault_points.h"
#include "host/osal_handles.h"

namespace {

// The core names the kernel's error numbers by value; the host's are the same.
static_assert(scfg_errno::perm == EPERM);
static_assert(scfg_errno::noent == ENOENT);
static_assert(scfg_errno::io == EIO);
static_assert(scfg_errno::nxio == ENXIO);
static_assert(scfg_errno::badf == EBADF);
static_assert(scfg_errno::again == EAGAIN);
static_assert(scfg_errno::nomem == ENOMEM);
static_assert(scfg_errno::acces == EACCES);
static_assert(scfg_errno::exist == EEXIST);
static_assert(scfg_errno::xdev == EXDEV);
static_assert(scfg_errno::notdir == ENOTDIR);
static_assert(scfg_errno::isdir == EISDIR);
static_assert(scfg_errno::inval == EINVAL);
static_assert(scfg_errno::nfile == ENFILE);
static_assert(scfg_errno::mfile == EMFILE);
static_assert(scfg_errno::fbig == EFBIG);
static_assert(scfg_errno::nospc == ENOSPC);
static_assert(scfg_errno::rofs == EROFS);
static_assert(scfg_errno::nametoolong == ENAMETOOLONG);
static_assert(scfg_errno::nolck == ENOLCK);
static_assert(scfg_errno::loop == ELOOP);
static_assert(scfg_errno::dquot == EDQUOT);
static_assert(scfg_errno::stale == ESTALE);

using host_faults::call;
using host_faults::outcome;

constexpr uint32_t access_mask = 3;
constexpr uint32_t known_flags = access_mask | AX_O_CREAT | AX_O_TRUNC | AX_O_EXCL | AX_O_REGULAR;

// An armed fault fails a call as the storage would: an input/output error.
constexpr int32_t armed_failure = -EIO;

bool fails(call c)
{
    return host_faults::enter(c) == outcome::fail;
}

// The layer's flags in the host's values, or -1 for a flag it does not know.  A
// link at the name is never followed: the folder's walk has followed the links
// the rule allows.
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
    if (flags & AX_O_REGULAR)
        host |= O_NONBLOCK;
    return host | O_NOFOLLOW | O_CLOEXEC;
}

// Opens like openat(2), and tells whether this open created the file: without
// O_EXCL an existing file is opened first, and only a missing one is created,
// exclusively, so another creator in between is not mistaken for this one.
int open_telling_creation(int folder, const char *name, int flags, mode_t mode, bool *created)
{
    *created = false;
    if (!(flags & O_CREAT))
        return host_osal::open_at(folder, name, flags, 0);
    if (!(flags & O_EXCL)) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = host_osal::open_at(folder, name, flags & ~O_CREAT, 0);
            if (fd != -1 || errno != ENOENT)
                return fd;
            const int made = host_osal::open_at(folder, name, flags | O_EXCL, mode);
            if (made != -1 || errno != EEXIST) {
                *created = made != -1;
                return made;
            }
        }
        return -1;
    }
    const int fd = host_osal::open_at(folder, name, flags, mode);
    *created = fd != -1;
    return fd;
}

// Whether the kernel keeps users from linking files they do not own
// (fs.protected_hardlinks), asked once: a setting that cannot be read counts as off.
bool hard_links_protected()
{
    static const bool protected_links = [] {
        const int fd = host_osal::open_at(AT_FDCWD, "/proc/sys/fs/protected_hardlinks",
                                          O_RDONLY | O_CLOEXEC, 0);
        char setting = '0';
        if (fd != -1) {
            if (::read(fd, &setting, 1) != 1)
                setting = '0';
            ::close(fd);
        }
        return setting != '0';
    }();
    return protected_links;
}

// A file with more links than its name, in a folder that its group or others can
// write, may be someone else's file linked there: refused as a link would be,
// unless the kernel lets nobody link a file they do not own.
bool hard_link_refused(int folder, const struct stat &file)
{
    if (file.st_nlink <= 1)
        return false;
    struct stat dir {};
    if (::fstat(folder, &dir) != 0)
        return true;
    return (dir.st_mode & (S_IWGRP | S_IWOTH)) &&
           (host_faults::hard_links_said_unprotected() || !hard_links_protected());
}

struct open_seen {
    bool stat_unused;
    bool known;
    bool owner_known;
    struct stat st;
};
constexpr int seen_slots = 1024;
open_seen seen[seen_slots];

} // namespace

void host_osal::remember_open(int fd, const struct stat &st)
{
    if (fd >= 0 && fd < seen_slots)
        seen[fd] = {true, true, false, st};
}

void host_osal::remember_created(int fd, const struct stat &st)
{
    if (fd >= 0 && fd < seen_slots)
        seen[fd] = {false, true, true, st};
}

void host_osal::forget(int fd)
{
    if (fd >= 0 && fd < seen_slots)
        seen[fd].known = seen[fd].stat_unused = seen[fd].owner_known = false;
}

bool host_osal::take_stat_of_open(int fd, struct stat *st)
{
    if (fd < 0 || fd >= seen_slots || !seen[fd].stat_unused)
        return false;
    seen[fd].stat_unused = false;
    *st = seen[fd].st;
    return true;
}

bool host_osal::identity(int fd, dev_t *dev, ino_t *ino)
{
    if (fd < 0 || fd >= seen_slots || !seen[fd].known)
        return false;
    *dev = seen[fd].st.st_dev;
    *ino = seen[fd].st.st_ino;
    return true;
}

int32_t ax_file_open_at(int32_t folder, const char *name, uint32_t flags, uint32_t mode)
{
    if (fails(call::open))
        return armed_failure;
    const int host_flags = host_open_flags(flags);
    if (!name || host_flags == -1 || std::strchr(name, '/') || folder < 0)
        return -EINVAL;
    const auto host_mode = static_cast<mode_t>(mode & 07777);
    bool created = false;
    int fd = open_telling_creation(folder, name, host_flags, host_mode, &created);
    if (fd == -1 && errno == ELOOP && host_osal::in_proc(folder))
        fd = host_osal::open_at(folder, name, host_flags & ~(O_NOFOLLOW | O_CREAT), 0);
    if (fd == -1)
        return -errno;
    if (flags & AX_O_REGULAR) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return S_ISDIR(st.st_mode) ? -EISDIR : -AX_ENOTREG;
        }
        if (hard_link_refused(folder, st)) {
            ::close(fd);
            return -EACCES;
        }
        // Taken only to pass a FIFO or a device without waiting: reads and writes of
        // the regular file block as they always do.  Nothing else is set.
        (void)::fcntl(fd, F_SETFL, 0);
        host_osal::remember_open(fd, st);
    }
    // A new file gets exactly `mode`: the umask narrowed it.  One that cannot be
    // given it is removed again.
    if (created && ::fchmod(fd, host_mode) != 0) {
        const int error = errno;
        host_osal::forget(fd);
        ::close(fd);
        ::unlinkat(folder, name, 0);
        return -error;
    }
    return fd;
}

int32_t ax_file_open(const char *path, uint32_t flags, uint32_t mode)
{
    char name[AX_NAME_MAX + 1];
    const int32_t folder = ax_folder_open(path, name);
    if (folder < 0)
        return folder;
    const int32_t fd = ax_file_open_at(folder, name, flags, mode);
    ax_folder_close(folder);
    return fd;
}

int32_t ax_file_stat(int32_t handle, struct ax_file_info *info)
{
    if (fails(call::owner))
        return armed_failure;
    if (!info)
        return -EINVAL;
    struct stat st {};
    if (!host_osal::take_stat_of_open(handle, &st) && ::fstat(handle, &st) != 0)
        return -errno;
    info->size = static_cast<uint64_t>(st.st_size);
    info->mode = static_cast<uint32_t>(st.st_mode & 07777);
    info->owner = st.st_uid;
    info->group = st.st_gid;
    info->links = static_cast<uint32_t>(st.st_nlink);
    return 0;
}

int32_t ax_file_same_at(int32_t handle, int32_t folder, const char *name)
{
    if (fails(call::same))
        return armed_failure;
    if (!name)
        return -EINVAL;
    struct stat named {};
    dev_t dev = 0;
    ino_t ino = 0;
    if (!host_osal::identity(handle, &dev, &ino)) {
        struct stat opened {};
        if (::fstat(handle, &opened) != 0)
            return -errno;
        dev = opened.st_dev;
        ino = opened.st_ino;
    }
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : -errno;
    return named.st_dev == dev && named.st_ino == ino ? 1 : 0;
}

uint32_t ax_file_size(int32_t handle)
{
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size) > UINT32_MAX ? UINT32_MAX
                                                          : static_cast<uint32_t>(st.st_size);
}

// From the start of the file, in as many calls as it takes, up to the count or
// the end of the file.
int32_t ax_file_read(int32_t handle, void *dst, uint32_t count)
{
    const outcome how = host_faults::enter(call::read);
    if (how == outcome::fail)
        return armed_failure;
    if (count > INT32_MAX || (!dst && count))
        return -EINVAL;
    if (how == outcome::shorten) {
        if (count == 0)
            return armed_failure;
        --count;
    }

    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(handle, static_cast<char *>(dst) + done, count - done, done);
        if (n == -1 && errno == EINTR)
            continue;
        if (n < 0)
            return -errno;
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t ax_file_write(int32_t handle, const void *src, uint32_t count)
{
    if (fails(call::write))
        return armed_failure;
    if (count > INT32_MAX || (!src && count))
        return -EINVAL;
    const host_faults::write_allowance allowed = host_faults::allow_write(count);

    uint32_t done = 0;
    while (done < allowed.bytes) {
        const ssize_t n =
            ::write(handle, static_cast<const char *>(src) + done, allowed.bytes - done);
        if (n == -1 && errno == EINTR)
            continue;
        if (n < 0)
            return -errno;
        if (n == 0)
            return -EIO;
        done += static_cast<uint32_t>(n);
    }
    return allowed.cut ? armed_failure : static_cast<int32_t>(done);
}

// The handle is released even when the close fails, as close(2) releases it.
int32_t ax_file_close(int32_t handle)
{
    const bool failed = fails(call::close);
    host_osal::forget(handle);
    const bool closed = ::close(handle) == 0;
    if (!closed && !failed)
        return -errno;
    return failed ? armed_failure : 0;
}

int32_t ax_file_sync(int32_t handle)
{
    if (fails(call::sync))
        return armed_failure;
    return ::fsync(handle) == 0 ? 0 : -errno;
}

// Giving a file the owner and group it has is allowed to everyone: a file this
// layer has just created with them is left as it is, and any other is asked of the
// system without a look first.
int32_t ax_file_set_owner(int32_t handle, uint32_t owner, uint32_t group)
{
    if (fails(call::set_owner))
        return armed_failure;
    const bool fd_kept = handle >= 0 && handle < seen_slots;
    if (fd_kept && seen[handle].owner_known && seen[handle].st.st_uid == owner &&
        seen[handle].st.st_gid == group)
        return 0;
    if (::fchown(handle, owner, group) != 0)
        return -errno;
    if (fd_kept && seen[handle].owner_known) {
        seen[handle].st.st_uid = owner;
        seen[handle].st.st_gid = group;
    }
    return 0;
}
