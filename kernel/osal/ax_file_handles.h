/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * The table behind file handles: a handle is the index of a slot that holds an
 * open file and its position.  A handle is used by one caller at a time; the
 * table itself may be changed by several.
 */
#ifndef AX_FILE_HANDLES_H
#define AX_FILE_HANDLES_H

#include <linux/fs.h>
#include <linux/types.h>

struct ax_file_slot {
	struct file *file;
	loff_t pos;
};

/* Stores an open file in a free slot: its handle, or -1 when the table is full. */
int32_t ax_file_handle_add(struct file *file);
/* The slot of an open handle, or NULL for a handle that is not open. */
struct ax_file_slot *ax_file_handle_get(int32_t handle);
/* Frees the slot and gives its file, or NULL for a handle that is not open. */
struct file *ax_file_handle_remove(int32_t handle);
/*
 * Gives a file this open created exactly `mode`, which the opener's umask
 * narrowed.
 */
void ax_set_created_mode(struct file *file, umode_t mode);
/* Closes every file still open, naming each: the layer is being unloaded. */
void ax_file_handles_close_all(void);

#endif /* AX_FILE_HANDLES_H */
