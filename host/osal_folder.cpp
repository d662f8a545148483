// SPDX-License-Identifier: GPL-2.0-only
// The folder calls of the OS abstraction layer over POSIX: the folder of a file
// reached once, under the link rule, and every later step relative to it (the
// writers' lock, one writer's temporary file, the rename, the leftovers of writers
// that died, the folder's flush).  A folder handle is a descriptor of the folder
// open for reading or, where its user may search it but not list it, for the walk
// only (O_PATH), as a path reaches a file there: the leftovers' scan and the
// folder's flush, which need it open for reading, then fail (-EBADF).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

#include "core/seam/ax_osal.h"
#include "host/fault_points.h"
#include "host/osal_handles.h"

namespace {

using host_faults::call;
using host_faults::outcome;
using host_osal::in_proc;
using host_osal::open_at;

bool fails(call c)
{
    return host_faults::enter(c) == outcome::fail;
}

// Closes a descriptor when it goes, unless handed on.
class descriptor {
public:
    explicit descriptor(int fd = -1) : fd_(fd) {}
    descriptor(const descriptor &) = delete;
    descriptor &operator=(const descriptor &) = delete;
    ~descriptor() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The link rule, the kernel's for shared folders (fs.protected_symlinks) extended
// to every folder that its group or others can write: a link there is followed
// only when its owner is the one who follows it or owns the folder.  0, or -EACCES.
int link_allowed(int folder, const struct stat &link)
{
    struct stat dir {};
    if (::fstat(folder, &dir) != 0)
        return -errno;
    if ((dir.st_mode & (S_IWGRP | S_IWOTH)) && link.st_uid != ::geteuid() &&
        link.st_uid != dir.st_uid)
        return -EACCES;
    return 0;
}

// The target of the link `name` in `folder`, once the rule allows following it.
int follow_link(int folder, const char *name, const struct stat &link, std::string *target)
{
    if (const int refused = link_allowed(folder, link); refused != 0)
        return refused;
    char text[4096];
    const ssize_t n = ::readlinkat(folder, name, text, sizeof(text));
    if (n < 0)
        return -errno;
    if (n == 0 || static_cast<size_t>(n) == sizeof(text))
        return -ENAMETOOLONG;
    target->assign(text, static_cast<size_t>(n));
    return 0;
}

// The walk itself, one name at a time, each opened without following it: the
// links it meets are followed under the rule, at most AX_MAXSYMLINKS of them.
// `start` is where a relative path begins; the result is the folder, open for
// reading, and the last name in *name.
int32_t walk(const std::string &path, int start, unsigned links, char *name)
{
    std::string rest = path;
    descriptor dir(open_at(rest[0] == '/' ? AT_FDCWD : start, rest[0] == '/' ? "/" : ".",
                           O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (dir.get() < 0)
        return -errno;
    for (;;) {
        if (rest.empty())
            return -EISDIR; // a path that ends in '/' names a folder
        if (rest[0] == '/') {
            dir.reset(open_at(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
            if (dir.get() < 0)
                return -errno;
            rest.erase(0, rest.find_first_not_of('/'));
            if (rest.empty())
                return -EISDIR;
        }
        const size_t slash = rest.find('/');
        const bool last = slash == std::string::npos;
        const std::string part = rest.substr(0, slash);
        const size_t next = last ? std::string::npos : rest.find_first_not_of('/', slash);
        const std::string after = next == std::string::npos ? "" : rest.substr(next);
        if (part.size() > AX_NAME_MAX)
            return -ENAMETOOLONG;
        if (!last && after.empty())
            return -EISDIR;
        struct stat st {};
        if (::fstatat(dir.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last || part == "." || part == "..")
                return -errno;
        } else if (S_ISLNK(st.st_mode) && !(last && in_proc(dir.get()))) {
            if (++links > AX_MAXSYMLINKS)
                return -ELOOP;
            std::string target;
            if (const int failed = follow_link(dir.get(), part.c_str(), st, &target); failed != 0)
                return failed;
            rest = last ? target : target + "/" + after;
            continue;
        } else if (!S_ISLNK(st.st_mode) && (!last || part == "." || part == "..")) {
            if (!S_ISDIR(st.st_mode))
                return -ENOTDIR;
            if (last)
                return -EISDIR;
            dir.reset(
                open_at(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
            if (dir.get() < 0)
                return -errno;
            rest = after;
            continue;
        }
        // The last name: a file, or nothing yet.
        const int folder = open_at(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (folder < 0 && errno != EACCES)
            return -errno;
        std::memcpy(name, part.c_str(), part.size() + 1);
        return folder >= 0 ? folder : dir.release();
    }
}

// openat2(2) where the system has it: the folder part of the path walked in one
// call when it holds no link at all; -ELOOP when it holds one, and -ENOSYS where
// the call is missing, for the walk of one's own.
int open_folder_without_links(const std::string &folder)
{
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd;
    do
        fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof(how));
    while (fd == -1 && errno == EINTR);
    if (fd == -1 && errno == EACCES) {
        // Searched but not listed: the walk's descriptor, if that is allowed.
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        do
            fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof(how));
        while (fd == -1 && errno == EINTR);
    }
    return fd >= 0 ? static_cast<int>(fd) : -errno;
}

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

bool is_one_name(const char *name)
{
    return name && *name && !std::strchr(name, '/');
}

} // namespace

// The kernel's own links (/proc/self/fd/N, ...) name open files, not paths: such a
// link at the last name is the file itself, which ax_file_open_at opens through it.
bool host_osal::in_proc(int folder)
{
    struct statfs fs {};
    return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

int32_t ax_folder_open(const char *path, char *name)
{
    if (fails(call::resolve))
        return -EIO;
    if (!path || !name)
        return -EINVAL;
    if (!*path)
        return -ENOENT;
    const std::string whole = path;
    const size_t slash = whole.rfind('/');
    const std::string last = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (last.empty())
        return -EISDIR;
    if (last.size() > AX_NAME_MAX)
        return -ENAMETOOLONG;
    // Most paths hold no link: the folder in one call, and the last name looked at
    // once.  Any link on the way, and the walk is made name by name.
    if (last != "." && last != "..") {
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : whole.substr(0, slash);
        const int fd = open_folder_without_links(folder);
        if (fd >= 0) {
            descriptor dir(fd);
            struct stat st {};
            if (::fstatat(fd, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT)
                return -errno;
            if (!S_ISLNK(st.st_mode) || in_proc(fd)) {
                std::memcpy(name, last.c_str(), last.size() + 1);
                return dir.release();
            }
            std::string target;
            if (const int failed = follow_link(fd, last.c_str(), st, &target); failed != 0)
                return failed;
            if (target[0] != '/') {
                // Relative to the folder just reached: walked from there.
                const int dir_path = open_at(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
                if (dir_path < 0)
                    return -errno;
                const descriptor from(dir_path);
                return walk(target, from.get(), 1, name);
            }
            return walk(target, AT_FDCWD, 1, name);
        }
        if (fd != -ELOOP && fd != -ENOSYS && fd != -EPERM && fd != -EAGAIN && fd != -EXDEV)
            return fd;
    }
    return walk(whole, AT_FDCWD, 0, name);
}

void ax_folder_close(int32_t folder)
{
    if (folder >= 0)
        ::close(folder);
}

int32_t ax_folder_sync(int32_t folder)
{
    if (fails(call::sync_dir))
        return -EIO;
    return ::fsync(folder) == 0 ? 0 : -errno;
}

int32_t ax_file_create_temp_at(int32_t folder, char *name_template, uint32_t mode)
{
    if (fails(call::open))
        return -EIO;
    const size_t length = name_template ? std::strlen(name_template) : 0;
    if (!is_one_name(name_template) || length < 6 ||
        std::strcmp(name_template + length - 6, "XXXXXX") != 0)
        return -EINVAL;
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const auto host_mode = static_cast<mode_t>(mode & 07777);
    // Names no one need guess wrong: the exclusive creation makes whatever sits at
    // a name harmless, so the clock and a count (no system call) serve.
    static std::atomic<uint64_t> count{0};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                    (reinterpret_cast<uintptr_t>(&now) << 12) ^ (count.fetch_add(1) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = 0; i < 6; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            name_template[length - 6 + i] = letters[(seed >> 33) % (sizeof(letters) - 1)];
        }
        const int fd = open_at(folder, name_template,
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, host_mode);
        if (fd == -1 && errno == EEXIST)
            continue;
        if (fd == -1)
            return -errno;
        // The umask (or a default ACL) may have narrowed the mode; the writer asks
        // for that of the file it replaces.  One look at the new file tells whether
        // it needs the mode, and later whether it needs an owner.
        struct stat st {};
        const bool looked = ::fstat(fd, &st) == 0;
        if ((!looked || (st.st_mode & 07777) != host_mode) && ::fchmod(fd, host_mode) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(folder, name_template, 0);
            return -error;
        }
        if (looked)
            host_osal::remember_created(fd, st);
        return fd;
    }
    return -EEXIST;
}

int32_t ax_file_rename_at(int32_t folder, const char *from, const char *to, uint32_t flags)
{
    if (fails(call::rename))
        return -EIO;
    if (!is_one_name(from) || !is_one_name(to) || (flags & ~AX_RENAME_NOREPLACE))
        return -EINVAL;
    if (!(flags & AX_RENAME_NOREPLACE))
        return ::renameat(folder, from, folder, to) == 0 ? 0 : -errno;
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return -errno;
    // A file system without the flag: the name checked just before.
    struct stat st {};
    if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return -EEXIST;
    return ::renameat(folder, from, folder, to) == 0 ? 0 : -errno;
}

int32_t ax_file_unlink_at(int32_t folder, const char *name)
{
    if (fails(call::unlink))
        return -EIO;
    if (!is_one_name(name))
        return -EINVAL;
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -errno;
    if (!S_ISREG(st.st_mode))
        return -AX_ENOTREG;
    return ::unlinkat(folder, name, 0) == 0 ? 0 : -errno;
}

int32_t ax_file_remove_leftovers_at(int32_t folder, const char *prefix)
{
    if (!is_one_name(prefix))
        return -EINVAL;
    const size_t prefix_length = std::strlen(prefix);
    // From the handle's start: a folder's handle is scanned once.
    int32_t removed = 0;
    alignas(8) char entries[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, entries, sizeof(entries));
        if (got == -1 && errno == EINTR)
            continue;
        if (got < 0)
            return -errno;
        if (got == 0)
            return removed;
        for (long at = 0; at < got;) {
            struct entry {
                uint64_t ino;
                int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto *e = reinterpret_cast<const entry *>(entries + at);
            at += e->reclen;
            if (std::strncmp(e->name, prefix, prefix_length) != 0)
                continue;
            // Never a link, a folder or anything else: a regular file only.
            if (e->type != DT_REG) {
                struct stat st {};
                if (e->type != DT_UNKNOWN ||
                    ::fstatat(folder, e->name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISREG(st.st_mode))
                    continue;
            }
            if (fails(call::unlink))
                continue;
            if (::unlinkat(folder, e->name, 0) == 0)
                ++removed;
        }
    }
}

// flock(2) on the lock file, as the module takes it: the two kinds of lock the
// kernel keeps apart are the same kind here.  Tried without blocking, then again
// after growing pauses until the bound, so that no writer waits forever.
int32_t ax_file_lock_at(int32_t folder, const char *name, uint32_t wait_ms)
{
    if (fails(call::lock))
        return -ENOLCK;
    if (!is_one_name(name))
        return -EINVAL;
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    for (int attempt = 0; fd == -1 && attempt < 3; ++attempt) {
        fd = open_at(folder, name, flags, 0);
        if (fd != -1 || errno != ENOENT)
            break;
        // Made here, exactly 0600 whatever the umask; another writer may make it first.
        fd = open_at(folder, name, flags | O_CREAT | O_EXCL, 0600);
        if (fd != -1 && ::fchmod(fd, 0600) != 0) {
            const int error = errno;
            ::close(fd);
            return -error;
        }
        if (fd == -1 && errno != EEXIST)
            break;
    }
    if (fd == -1)
        return -errno;
    // Whatever sits at the name, nothing is read or written through it: only its
    // lock is taken (a folder does not open for writing, a link is not followed).
    descriptor lock(fd);
    const uint64_t deadline = now_ms() + wait_ms;
    unsigned pause = 1;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return lock.release();
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR)
            return -error;
        const uint64_t now = now_ms();
        if (now >= deadline)
            return -EWOULDBLOCK;
        sleep_ms(static_cast<unsigned>(std::min<uint64_t>(pause, deadline - now)));
        pause = pause < 16 ? pause * 2 : 16;
    }
}

// Closing the lock file's only descriptor releases its lock.
void ax_file_unlock(int32_t handle)
{
    if (handle >= 0)
        ::close(handle);
}
