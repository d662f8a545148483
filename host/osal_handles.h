// SPDX-License-Identifier: GPL-2.0-only
// What the host's file calls share: the one open of the layer.
#pragma once

#include <cerrno>
#include <fcntl.h>

#include "core/seam/ax_osal.h"

namespace host_osal {

// openat(2), taken again when a signal cut it short: every open of the layer.
inline int open_at(int folder, const char *name, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::openat(folder, name, flags, mode);
    while (fd == -1 && errno == EINTR);
    return fd;
}

// Whether the folder is the kernel's /proc, whose links name open files.
bool in_proc(int folder);

} // namespace host_osal
