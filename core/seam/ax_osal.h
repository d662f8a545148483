/* SPDX-License-Identifier: GPL-2.0-only */
// The board's OS abstraction layer: memory, files and mutexes, a sibling module on
// the board (kernel/osal) and POSIX on the host (host).  C and C++.
#ifndef VUZARAD_PLATFORM_AX_OSAL_H
#define VUZARAD_PLATFORM_AX_OSAL_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
extern "C" {
#else
#include <linux/types.h>
#endif

// Open flags, in the layer's own values.
#define AX_O_RDONLY 0x0u
#define AX_O_WRONLY 0x1u
#define AX_O_RDWR 0x2u
#define AX_O_ACCMODE 0x3u
#define AX_O_CREAT 0x100u
#define AX_O_TRUNC 0x200u
#define AX_O_EXCL 0x400u
// A regular file only, opened without blocking (a FIFO or a device is not waited
// for): anything else is closed again at once and gives -AX_ENOTREG.
#define AX_O_REGULAR 0x800u
// The last name is not followed when it is a symbolic link: -ELOOP.
#define AX_O_NOFOLLOW 0x1000u

// The layer's own error number, beside the kernel's: not a regular file.
#define AX_ENOTREG 4090

// Every call that can fail gives, on failure, the kernel's negative error number
// (-ENOENT, -EROFS, ...), on the board and on the host alike, so that whoever
// reports the failure can say why.
//
// A handle (0 or more), or a negative error number.  A created file gets exactly
// `mode`.
int32_t ax_file_open(const char *path, uint32_t flags, uint32_t mode);
uint32_t ax_file_size(int32_t handle);
// Reads from the start of the file just opened; the count read, or an error.
int32_t ax_file_read(int32_t handle, void *dst, uint32_t count);
// Writes at the current position and advances it; the count written, or an error.
int32_t ax_file_write(int32_t handle, const void *src, uint32_t count);
// 0, or an error when the file could not be closed (its content may then be lost).
int32_t ax_file_close(int32_t handle);
// The layer's additions for replacing a file safely: flush an open file's content to
// storage; give its permission bits; rename over an existing file in one step;
// flush the directory that holds a path (so a rename survives a power cut); remove
// a file.  Each gives 0 on success or an error (ax_file_mode: the bits).
int32_t ax_file_sync(int32_t handle);
uint32_t ax_file_mode(int32_t handle);
int32_t ax_file_rename(const char *from, const char *to);
int32_t ax_file_sync_dir(const char *path);
int32_t ax_file_unlink(const char *path);
// Replacing the file that a symbolic link names, keeping its owner.  ax_file_resolve:
// the path of the existing file that `path` names once the system's own path walk
// has followed every symbolic link in it, as an open does (so its rules apply: a
// loop, a chain too long or a link it refuses to follow fails here too), in a block
// released with ax_free; null when no file is there (a missing name or a dangling
// link) or the walk fails.  ax_file_create: creates the file that `path` names,
// following links as an open with creation does (the file a dangling link names is
// created), with exactly `mode`; a handle, or an error (-EEXIST when the file
// exists).  ax_file_owner: the owner and group of an open file; ax_file_set_owner:
// gives them to an open file, which needs the privilege to.  0, or an error.
char *ax_file_resolve(const char *path);
// ax_file_same: 1 when `path` (its last name not followed) is the open file, 0 when
// it is another file or none, or an error: a writer so checks, just before its
// rename, that the name still holds the file it read.
int32_t ax_file_same(int32_t handle, const char *path);
int32_t ax_file_create(const char *path, uint32_t mode);
int32_t ax_file_owner(int32_t handle, uint32_t *owner, uint32_t *group);
int32_t ax_file_set_owner(int32_t handle, uint32_t owner, uint32_t group);
// Sharing the file between writers (the store, every tool process): each write
// reads, replaces and renames under the exclusive lock of the folder that holds the
// file.  ax_file_lock_folder: takes it for the folder of `path`, waiting at most
// `wait_ms` milliseconds; a handle for ax_file_unlock, or a negative error number
// (-EWOULDBLOCK when other writers held it all that time).  The system drops the
// lock of a process that dies.  ax_file_unlock: releases it and closes the handle.
int32_t ax_file_lock_folder(const char *path, uint32_t wait_ms);
void ax_file_unlock(int32_t handle);
// ax_file_create_temp: creates, exclusively and with exactly `mode`, a file whose
// name is `name_template` with its last six characters ("XXXXXX") replaced so that
// no other file has it, and writes that name into `name_template`; a handle open
// for writing, or a negative error number.  Nothing at another name is touched, so
// whatever sits there cannot stop it.
int32_t ax_file_create_temp(char *name_template, uint32_t mode);
// ax_file_remove_leftovers: removes every regular file in the folder of `path` whose
// name begins with the file's name and `suffix` (never a link, a folder or anything
// else); the count removed, or a negative error number.  Only a writer that holds
// the folder's lock calls it, so no live writer's file is removed.
int32_t ax_file_remove_leftovers(const char *path, const char *suffix);
void *ax_malloc(uint32_t size);
void ax_free(void *block);

typedef void *ax_mutex_t; // none (null) until ax_mutex_init succeeds
int32_t ax_mutex_init(ax_mutex_t *mutex, const char *name, uint32_t flags);
void ax_mutex_lock(ax_mutex_t mutex);
void ax_mutex_unlock(ax_mutex_t mutex);
void ax_mutex_destroy(ax_mutex_t mutex);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // VUZARAD_PLATFORM_AX_OSAL_H
