/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * The table behind the layer's handles: a handle is the index of a slot that
 * holds an open file (a file, a folder or a lock file) and its position.  A
 * handle is used by one caller at a time; the table itself may be changed by
 * several.
 */
#ifndef AX_FILE_HANDLES_H
#define AX_FILE_HANDLES_H

#include <linux/fs.h>
#include <linux/path.h>
#include <linux/types.h>

struct ax_file_slot {
	struct file *file;
	loff_t pos;
};

/*
 * Stores an open file in a free slot: its handle, or -EMFILE when the table is
 * full, the file then closed.
 */
int32_t ax_file_handle_add(struct file *file);
/* The slot of an open handle, or NULL for a handle that is not open. */
struct ax_file_slot *ax_file_handle_get(int32_t handle);
/* The open folder of a folder handle, or NULL for any other handle. */
struct file *ax_folder_handle_get(int32_t folder);
/* Frees the slot and gives its file, or NULL for a handle that is not open. */
struct file *ax_file_handle_remove(int32_t handle);
/* Closes every file still open, naming each: the layer is being unloaded. */
void ax_file_handles_close_all(void);

#endif /* AX_FILE_HANDLES_H */
