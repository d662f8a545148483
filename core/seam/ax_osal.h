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
// for): anything else is closed again at once and gives -AX_ENOTREG (a folder
// -EISDIR).
#define AX_O_REGULAR 0x800u

// The layer's own error number, beside the kernel's: not a regular file.
#define AX_ENOTREG 4090

// Every call that can fail gives, on failure, the kernel's negative error number
// (-ENOENT, -EROFS, ...), on the board and on the host alike, so that whoever
// reports the failure can say why.  A handle is 0 or more; -EMFILE when the layer
// holds as many as it can.
//
// The board's own calls, by path.  ax_file_open: a handle, or an error; a created
// file gets exactly `mode`.  ax_file_size: the size of an open file (0xFFFFFFFF
// for one beyond 32 bits), 0 for a handle that is not open.  ax_file_read: reads
// from the start of the file; the count read, or an error.  ax_file_write: writes at
// the current position and advances it; the count written, or an error.  ax_file_close: 0, or an
// error when the file could not be closed (its content may then be lost).
int32_t ax_file_open(const char *path, uint32_t flags, uint32_t mode);
uint32_t ax_file_size(int32_t handle);
int32_t ax_file_read(int32_t handle, void *dst, uint32_t count);
int32_t ax_file_write(int32_t handle, const void *src, uint32_t count);
int32_t ax_file_close(int32_t handle);

// The most symbolic links one walk follows, as the kernel counts them.
#define AX_MAXSYMLINKS 40
// The longest name in a folder, its NUL not counted.
#define AX_NAME_MAX 255

// The folder that holds the file `path` names, reached once: every symbolic link on
// the way (in the folders and at the last name, a chain included) is followed only
// where the link rule allows it, so that whoever can write a folder cannot aim a
// walk elsewhere: a link in a folder that its group or others can write is
// followed only when its owner is the one who follows it or the folder's owner
// (-EACCES otherwise; -ELOOP past AX_MAXSYMLINKS links).  The file's name in that
// folder is written to `name` (AX_NAME_MAX + 1 bytes); the file need not exist (a
// missing name, a dangling link: the folder and name where it would be).  A folder
// handle, or an error; a folder that its user may search but not list gives one
// too, as a path reaches a file there, whose flush and leftovers' scan fail
// (-EBADF).  Every call below works in the folder of such a handle and never walks
// a path again; `name` there is one name, without '/'.
int32_t ax_folder_open(const char *path, char *name);
void ax_folder_close(int32_t folder);
// Flushes the folder to storage, so that a rename in it survives a power cut.
int32_t ax_folder_sync(int32_t folder);

// Opens `name` in the folder as ax_file_open opens a path, except that a symbolic
// link at the name is never followed (-ELOOP) and, with AX_O_REGULAR, a file with
// more than one link in a folder that its group or others can write is refused as
// a link would be (-EACCES), where the kernel does not protect hard links
// (fs.protected_hardlinks off).
int32_t ax_file_open_at(int32_t folder, const char *name, uint32_t flags, uint32_t mode);

// One look at an open file: its size, permission bits, owner, group and link count.
struct ax_file_info {
    uint64_t size;
    uint32_t mode; // the permission bits (07777)
    uint32_t owner;
    uint32_t group;
    uint32_t links;
};
int32_t ax_file_stat(int32_t handle, struct ax_file_info *info);
// Flushes an open file's content to storage.  0, or an error.
int32_t ax_file_sync(int32_t handle);
// Gives an open file this owner and group, which needs the privilege to.  0, or an
// error.
int32_t ax_file_set_owner(int32_t handle, uint32_t owner, uint32_t group);

// 1 when `name` in the folder (not followed) is the open file, 0 when it is another
// file or none, or an error: a writer so checks, just before its rename, that the
// name still holds the file it read.
int32_t ax_file_same_at(int32_t handle, int32_t folder, const char *name);
// Creates, exclusively and with exactly `mode`, a file in the folder whose name is
// `name_template` with its last six characters ("XXXXXX") replaced so that no
// other file has it, and writes that name into `name_template`; a handle open for
// writing, or an error.  Nothing at another name is touched, so whatever sits there
// cannot stop it.
int32_t ax_file_create_temp_at(int32_t folder, char *name_template, uint32_t mode);
// Renames `from` over `to` in the folder in one step.  With AX_RENAME_NOREPLACE,
// -EEXIST when `to` is there (checked as one step with the rename where the file
// system can, else just before it).  0, or an error.
#define AX_RENAME_NOREPLACE 0x1u
int32_t ax_file_rename_at(int32_t folder, const char *from, const char *to, uint32_t flags);
// Removes `name` from the folder when it is a regular file (-AX_ENOTREG for anything
// else, which stays).  0, or an error.
int32_t ax_file_unlink_at(int32_t folder, const char *name);
// Removes every regular file of the folder whose name begins with `prefix` (never a
// link, a folder or anything else); the count removed, or an error.  Only a writer
// that holds the writers' lock calls it, so no live writer's file is removed.
int32_t ax_file_remove_leftovers_at(int32_t folder, const char *prefix);

// The writers' lock: the exclusive lock of the file `name` in the folder, which is
// opened for writing (made with exactly 0600 when missing, never through a link,
// nothing waited for at the open), so that only a process that may write it can take the lock
// and one that may only read the folder or the configuration file cannot hold
// writers back.  Waits at most `wait_ms` milliseconds; a handle for ax_file_unlock,
// or an error (-EWOULDBLOCK when another holder kept it all that time).  The system
// drops the lock of a process that dies.  ax_file_unlock releases it and closes the
// handle.
int32_t ax_file_lock_at(int32_t folder, const char *name, uint32_t wait_ms);
void ax_file_unlock(int32_t handle);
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
