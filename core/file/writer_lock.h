// SPDX-License-Identifier: GPL-2.0-only
// The lock that every writer of the configuration file holds around its read,
// replacement and rename: the store in the module and every tool process alike.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/seam/ax_osal.h"
#include "core/seam/kernel_block.h"
#include "core/seam/owner.h"

// How long a writer waits for the others before it gives up: far longer than any
// write holds the lock (two flushes), short enough that a stuck writer is told.
inline constexpr uint32_t scfg_lock_wait_ms = 5000;

struct folder_lock_traits {
    using handle = int32_t;
    static constexpr handle none = -1;
    static void free(handle lock) { ax_file_unlock(lock); }
};

// Owns the lock of ax_file_lock_folder and releases it when it goes.
using folder_lock = owner<folder_lock_traits>;

// The file that `path` names once every link is followed, in *resolved (none when
// no file is there), with the lock of the folder that holds it in *lock.  Resolved
// again once the lock is held, so that a file another writer made meanwhile is
// seen; 0, or the negative error number of the lock (-EWOULDBLOCK when other
// writers held it for the whole wait, -ESTALE when the file kept moving).
[[nodiscard]] file_status lock_target(const char *path, kernel_block *resolved, folder_lock *lock);
