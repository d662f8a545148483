// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/writer_lock.h"

#include "core/seam/kernel_lib.h"

namespace {

// The length of the folder part of a path: up to its last '/'.
uint32_t folder_length(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? static_cast<uint32_t>(slash - path) : 0;
}

bool same_folder(const char *a, const char *b)
{
    const uint32_t length = folder_length(a);
    return length == folder_length(b) && memcmp(a, b, length) == 0;
}

} // namespace

file_status lock_target(const char *path, kernel_block *resolved, folder_lock *lock)
{
    // A link retargeted, or the file made, between the two resolutions moves the
    // file to another folder: the lock is then taken again, for the new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const kernel_block before(ax_file_resolve(path));
        const char *const target = before ? before.get() : path;
        const int32_t handle = ax_file_lock_folder(target, scfg_lock_wait_ms);
        if (handle < 0)
            return handle;
        folder_lock held(handle);
        kernel_block now(ax_file_resolve(path));
        if (same_folder(now ? now.get() : path, target)) {
            *resolved = static_cast<kernel_block &&>(now);
            *lock = static_cast<folder_lock &&>(held);
            return 0;
        }
    }
    return -scfg_errno::stale;
}
