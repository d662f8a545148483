// SPDX-License-Identifier: GPL-2.0-only
#include "ax_file_handles.h"

#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/mutex.h>
#include <linux/printk.h>
#include <linux/stat.h>

/* More than the users of the layer ever hold at once. */
#define AX_FILE_SLOTS 64

// A slot is free exactly while its file is NULL, so the zeroed table starts out empty.
static struct ax_file_slot ax_file_slots[AX_FILE_SLOTS];
static DEFINE_MUTEX(ax_file_slots_lock);

int32_t ax_file_handle_add(struct file *file)
{
	int32_t handle;

	mutex_lock(&ax_file_slots_lock);
	for (handle = 0; handle < AX_FILE_SLOTS; handle++) {
		if (!ax_file_slots[handle].file) {
			ax_file_slots[handle].file = file;
			ax_file_slots[handle].pos = 0;
			break;
		}
	}
	mutex_unlock(&ax_file_slots_lock);
	if (handle == AX_FILE_SLOTS) {
		filp_close(file, NULL);
		return -EMFILE;
	}
	return handle;
}

// The lock covers only the look-up: the slot is used after it is dropped, so the handle must not
// be removed meanwhile.
struct ax_file_slot *ax_file_handle_get(int32_t handle)
{
	struct ax_file_slot *slot = NULL;

	if (handle < 0 || handle >= AX_FILE_SLOTS)
		return NULL;
	mutex_lock(&ax_file_slots_lock);
	if (ax_file_slots[handle].file)
		slot = &ax_file_slots[handle];
	mutex_unlock(&ax_file_slots_lock);
	return slot;
}

struct file *ax_folder_handle_get(int32_t folder)
{
	struct ax_file_slot *slot = ax_file_handle_get(folder);

	if (!slot || !S_ISDIR(file_inode(slot->file)->i_mode))
		return NULL;
	return slot->file;
}

struct file *ax_file_handle_remove(int32_t handle)
{
	struct file *file;

	if (handle < 0 || handle >= AX_FILE_SLOTS)
		return NULL;
	mutex_lock(&ax_file_slots_lock);
	// Read and cleared under one lock, so of two removals only one gets the file to close.
	file = ax_file_slots[handle].file;
	ax_file_slots[handle].file = NULL;
	mutex_unlock(&ax_file_slots_lock);
	return file;
}

void ax_file_handles_close_all(void)
{
	int32_t handle;
	struct file *file;

	for (handle = 0; handle < AX_FILE_SLOTS; handle++) {
		file = ax_file_handle_remove(handle);
		if (file) {
			pr_warn("ax_osal: file %pD left open (handle %d)\n",
				file, handle);
			filp_close(file, NULL);
		}
	}
}
