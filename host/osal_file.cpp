// SPDX-License-Identifier: GPL-2.0-only
// Files of the OS abstraction layer over POSIX.  A handle is a file descriptor.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file/file_error.h"
#include "core/seam/kernel_api.h"
#include "host/fault_points.h"
#include "host/folder_of.h"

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
constexpr uint32_t known_flags =
    access_mask | AX_O_CREAT | AX_O_TRUNC | AX_O_EXCL | AX_O_REGULAR | AX_O_NOFOLLOW;

// The layer's failure: the system's error number, negated, as the kernel's calls
// give it.
int32_t failure(int error)
{
    return -error;
}

// An armed fault fails a call as the storage would: an input/output error.
constexpr int32_t armed_failure = -EIO;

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
    if (flags & AX_O_REGULAR)
        host |= O_NONBLOCK;
    if (flags & AX_O_NOFOLLOW)
        host |= O_NOFOLLOW;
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

// A new file gets exactly `mode`: the umask narrowed it.  A file that cannot be
// given it is removed again (the descriptor still names it, whatever `path` is).
int32_t give_created_mode(int fd, mode_t mode, const char *unlink_path)
{
    if (::fchmod(fd, mode) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    if (unlink_path)
        ::unlink(unlink_path);
    return failure(error);
}

// The path that the open descriptor's file has, as the kernel walked to it.  The
// name comes from /proc, else from realpath(3); either way it must still lead to the
// descriptor's file (not one renamed or removed since).
bool path_of_descriptor(int fd, const char *path, std::string *out)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return false;
    char name[PATH_MAX + 1];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(proc.c_str(), name, PATH_MAX);
    if (n > 0 && name[0] == '/') {
        name[n] = '\0';
    } else if (!::realpath(path, name)) {
        return false;
    }
    struct stat named {};
    if (::stat(name, &named) != 0)
        return false;
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        errno = ESTALE;
        return false;
    }
    *out = name;
    return true;
}

// The kernel's rule for links in shared folders (fs.protected_symlinks), extended
// to every folder that its group or others can write: a link there is followed
// only when its owner is the one who follows it or owns the folder, so that whoever
// can write the folder cannot aim a writer elsewhere.  Applied to the chain of
// links at the path's last name (the names a folder writer can plant); 0, or
// -EACCES for a link the rule refuses.
int links_allowed(const char *path)
{
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return 0; // the walk itself says what is wrong with the rest
        const std::string folder = host_paths::folder_of(at);
        struct stat dir {};
        if (::stat(folder.c_str(), &dir) != 0)
            return 0;
        if ((dir.st_mode & (S_IWGRP | S_IWOTH)) && link.st_uid != ::geteuid() &&
            link.st_uid != dir.st_uid)
            return -EACCES;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), target, sizeof(target) - 1);
        if (n <= 0)
            return 0;
        target[n] = '\0';
        at = target[0] == '/' ? std::string(target) : folder + "/" + target;
    }
    return 0;
}

} // namespace

int32_t ax_file_open(const char *path, uint32_t flags, uint32_t mode)
{
    if (fails(call::open))
        return armed_failure;
    const int host_flags = host_open_flags(flags);
    if (!path || host_flags == -1)
        return failure(EINVAL);

    if (!(flags & AX_O_NOFOLLOW))
        if (const int refused = links_allowed(path); refused != 0)
            return refused;
    const auto host_mode = static_cast<mode_t>(mode & 07777);
    bool created = false;
    const int fd = open_telling_creation(path, host_flags, host_mode, &created);
    if (fd == -1)
        return failure(errno);
    if (flags & AX_O_REGULAR) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return -AX_ENOTREG;
        }
        // Reads of the regular file block as they always did.
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return created ? give_created_mode(fd, host_mode, path) : fd;
}

int32_t ax_file_create(const char *path, uint32_t mode)
{
    if (fails(call::open))
        return armed_failure;
    if (!path)
        return failure(EINVAL);
    if (const int refused = links_allowed(path); refused != 0)
        return refused;
    const auto host_mode = static_cast<mode_t>(mode & 07777);
    const int fd = open_retrying(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, host_mode);
    if (fd != -1)
        return give_created_mode(fd, host_mode, path);
    if (errno != EEXIST)
        return failure(errno);
    // The name is taken.  Only a link that leads nowhere names a file still to make;
    // an open with creation makes it, following the link under the system's rules.
    struct stat st {};
    if (::lstat(path, &st) != 0)
        return failure(errno);
    if (!S_ISLNK(st.st_mode) || ::stat(path, &st) == 0)
        return failure(EEXIST);
    if (errno != ENOENT)
        return failure(errno);
    // Missing a moment ago, so this open creates it, unless another creator came in
    // between (the host cannot tell that one apart).
    const int linked = open_retrying(path, O_WRONLY | O_CREAT | O_CLOEXEC, host_mode);
    if (linked == -1)
        return failure(errno);
    return give_created_mode(linked, host_mode, nullptr);
}

char *ax_file_resolve(const char *path)
{
    if (fails(call::resolve) || !path || links_allowed(path) != 0)
        return nullptr;
    // An O_PATH open walks the path as any open does, links and their rules
    // included, and needs no permission to read the file.
    const int fd = open_retrying(path, O_PATH | O_CLOEXEC, 0);
    if (fd == -1)
        return nullptr;
    std::string name;
    const bool named = path_of_descriptor(fd, path, &name);
    ::close(fd);
    if (!named)
        return nullptr;
    auto *block = static_cast<char *>(ax_malloc(static_cast<uint32_t>(name.size() + 1)));
    if (!block)
        return nullptr;
    std::memcpy(block, name.c_str(), name.size() + 1);
    return block;
}

int32_t ax_file_same(int32_t handle, const char *path)
{
    if (fails(call::resolve))
        return armed_failure;
    if (!path)
        return failure(EINVAL);
    struct stat opened {
    }, named{};
    if (::fstat(handle, &opened) != 0)
        return failure(errno);
    if (::lstat(path, &named) != 0)
        return errno == ENOENT ? 0 : failure(errno);
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino ? 1 : 0;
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
    if (how == outcome::fail)
        return armed_failure;
    if (count > INT32_MAX || (!dst && count))
        return failure(EINVAL);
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
            return failure(errno);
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
        return failure(EINVAL);
    const host_faults::write_allowance allowed = host_faults::allow_write(count);

    uint32_t done = 0;
    while (done < allowed.bytes) {
        const ssize_t n =
            ::write(handle, static_cast<const char *>(src) + done, allowed.bytes - done);
        if (n == -1 && errno == EINTR)
            continue;
        if (n < 0)
            return failure(errno);
        if (n == 0)
            return failure(EIO);
        done += static_cast<uint32_t>(n);
    }
    return allowed.cut ? armed_failure : static_cast<int32_t>(done);
}

// The handle is released even when the close fails, as close(2) releases it.
int32_t ax_file_close(int32_t handle)
{
    const bool failed = fails(call::close);
    const bool closed = ::close(handle) == 0;
    if (!closed && !failed)
        return failure(errno);
    return failed ? armed_failure : 0;
}

int32_t ax_file_sync(int32_t handle)
{
    if (fails(call::sync))
        return armed_failure;
    return ::fsync(handle) == 0 ? 0 : failure(errno);
}

// The permission bits, or 0 when they cannot be told.
uint32_t ax_file_mode(int32_t handle)
{
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return 0;
    return static_cast<uint32_t>(st.st_mode & 07777);
}

int32_t ax_file_owner(int32_t handle, uint32_t *owner, uint32_t *group)
{
    if (fails(call::owner))
        return armed_failure;
    struct stat st {};
    if (!owner || !group)
        return failure(EINVAL);
    if (::fstat(handle, &st) != 0)
        return failure(errno);
    *owner = st.st_uid;
    *group = st.st_gid;
    return 0;
}

// Already the file's owner and group: nothing to ask of the system, which would
// refuse a user the change of a group it is not in even to the same group.
int32_t ax_file_set_owner(int32_t handle, uint32_t owner, uint32_t group)
{
    if (fails(call::set_owner))
        return armed_failure;
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return failure(errno);
    if (st.st_uid == owner && st.st_gid == group)
        return 0;
    return ::fchown(handle, owner, group) == 0 ? 0 : failure(errno);
}

int32_t ax_file_rename(const char *from, const char *to)
{
    if (fails(call::rename))
        return armed_failure;
    if (!from || !to)
        return failure(EINVAL);
    return ::rename(from, to) == 0 ? 0 : failure(errno);
}

int32_t ax_file_sync_dir(const char *path)
{
    if (fails(call::sync_dir))
        return armed_failure;
    if (!path)
        return failure(EINVAL);
    const std::string dir = host_paths::folder_of(path);

    const int fd = open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd == -1)
        return failure(errno);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    return synced ? 0 : failure(error);
}

int32_t ax_file_unlink(const char *path)
{
    if (fails(call::unlink))
        return armed_failure;
    if (!path)
        return failure(EINVAL);
    return ::unlink(path) == 0 ? 0 : failure(errno);
}
