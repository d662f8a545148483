// SPDX-License-Identifier: GPL-2.0-only
// What the host's file calls share: the one open of the layer.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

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

// What the open of a descriptor saw of its file, so that the layer's first look at
// it after the open (ax_file_stat) and every check of its identity (ax_file_same_at)
// ask the system nothing more.  Kept for small descriptors only; forgotten at the
// close.
void remember_open(int fd, const struct stat &st);
// What the create of a descriptor's new file saw of it: its identity, and its owner
// and group, which only a privileged caller or the owner's own process could change
// while this one holds it (ax_file_set_owner then asks nothing of a file that has
// them).  Not taken by ax_file_stat: the file's size changes as it is written.
void remember_created(int fd, const struct stat &st);
void forget(int fd);
// The stat of the open, once (a later look asks the system); false when none is kept.
bool take_stat_of_open(int fd, struct stat *st);
// The file's device and inode, which stay what they were while it is open.
bool identity(int fd, dev_t *dev, ino_t *ino);

// Whether the folder is the kernel's /proc, whose links name open files.
bool in_proc(int folder);

} // namespace host_osal
