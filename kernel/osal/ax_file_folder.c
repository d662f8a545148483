// SPDX-License-Identifier: GPL-2.0-only
/*
 * The folder calls of the layer: the lock every writer of a file in the folder
 * takes (the same flock lock as flock(2) takes, so the board's tool and the
 * module exclude each other), the temporary file of one writer, and the
 * leftovers of writers that died.  Each works in a folder already reached.
 */
#include "ax_file_handles.h"
#include "ax_file_steps.h"
#include "ax_file_at.h"
#include "kernel_compat.h"
#include "core/seam/ax_osal.h"

#include <linux/delay.h>
#include <linux/err.h>
#include <linux/export.h>
#include <linux/fcntl.h>
#include <linux/fs.h>
#include <linux/jiffies.h>
#include <linux/namei.h>
#include <linux/random.h>
#include <linux/slab.h>
#include <linux/string.h>

/*
 * The store names the errors it reports by the kernel's generic numbering, which
 * every architecture the board has uses.
 */
_Static_assert(ENOENT == 2 && EIO == 5 && EACCES == 13 && ENOSPC == 28 &&
		       EROFS == 30 && ELOOP == 40 && ESTALE == 116,
	       "the generic error numbers");

/* As the flock(2) system call asks: the file system's own, else the VFS's. */
static int ax_flock(struct file *file, int type)
{
	struct file_lock request;

	ax_flock_request(&request, file, type);
	if (file->f_op->flock)
		return file->f_op->flock(file, F_SETLK, &request);
	return locks_lock_file_wait(file, &request);
}

/*
 * The lock file is opened for writing, so that only who may write it can take
 * its lock.  The lock is tried without blocking, then again after growing
 * pauses until the bound, so that no writer waits forever.  It is released
 * explicitly before the close: the close of a file may be deferred, and with it
 * the lock's end.
 */
int32_t ax_file_lock_at(int32_t folder, const char *name, uint32_t wait_ms)
{
	struct file *dir = ax_folder_handle_get(folder);
	unsigned long deadline;
	unsigned int pause = 1;
	struct file *file;
	int32_t handle;
	int err;

	ax_file_step(__func__);
	if (!dir)
		return -EBADF;
	file = ax_open_in(&dir->f_path, name, O_WRONLY | O_CREAT, 0600, true);
	if (IS_ERR(file))
		return PTR_ERR(file);
	handle = ax_file_handle_add(file);
	if (handle < 0)
		return handle;
	deadline = jiffies + msecs_to_jiffies(wait_ms);
	for (;;) {
		err = ax_flock(file, F_WRLCK);
		if (err != -EAGAIN || time_after_eq(jiffies, deadline))
			break;
		msleep(pause);
		if (pause < 16)
			pause *= 2;
	}
	if (err) {
		filp_close(ax_file_handle_remove(handle), NULL);
		return err;
	}
	return handle;
}
EXPORT_SYMBOL(ax_file_lock_at);

void ax_file_unlock(int32_t handle)
{
	struct file *file = ax_file_handle_remove(handle);

	ax_file_step(__func__);
	if (!file)
		return;
	ax_flock(file, F_UNLCK);
	filp_close(file, NULL);
}
EXPORT_SYMBOL(ax_file_unlock);

#define AX_TEMP_RANDOM 6
#define AX_TEMP_ATTEMPTS 32

int32_t ax_file_create_temp_at(int32_t folder, char *name_template,
			       uint32_t mode)
{
	static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
	struct file *dir = ax_folder_handle_get(folder);
	umode_t kmode = mode & S_IALLUGO;
	struct file *file = ERR_PTR(-EEXIST);
	int attempt, i, err;
	int32_t handle;
	size_t length;
	char *random;
	u32 bits;

	ax_file_step(__func__);
	if (!dir)
		return -EBADF;
	err = ax_one_name(name_template);
	if (err)
		return err;
	length = strlen(name_template);
	if (length < AX_TEMP_RANDOM)
		return -EINVAL;
	random = name_template + length - AX_TEMP_RANDOM;
	for (attempt = 0; attempt < AX_TEMP_ATTEMPTS; attempt++) {
		/* 36 to the 6th is below 2 to the 32nd: each letter from the same draw. */
		bits = get_random_u32();
		for (i = 0; i < AX_TEMP_RANDOM; i++) {
			random[i] = letters[bits % 36];
			bits /= 36;
		}
		file = ax_open_in(&dir->f_path, name_template,
				  O_WRONLY | O_CREAT | O_EXCL, kmode, false);
		if (!IS_ERR(file) || PTR_ERR(file) != -EEXIST)
			break;
	}
	if (IS_ERR(file))
		return PTR_ERR(file);
	handle = ax_file_handle_add(file);
	if (handle < 0)
		ax_unlink_in(&dir->f_path, name_template);
	return handle;
}
EXPORT_SYMBOL(ax_file_create_temp_at);

/* The names of one walk of the folder, removed after the walk. */
#define AX_LEFTOVER_BATCH 8

struct ax_leftovers {
	struct dir_context ctx;
	const char *prefix;
	size_t prefix_length;
	int count;
	char names[AX_LEFTOVER_BATCH][NAME_MAX + 1];
};

static AX_FILLDIR_RESULT ax_note_leftover(struct dir_context *ctx,
					  const char *name, int length,
					  loff_t pos, u64 ino,
					  unsigned int type)
{
	struct ax_leftovers *found =
		container_of(ctx, struct ax_leftovers, ctx);

	/* A file system that gives no types is asked again at the removal. */
	if ((type == DT_REG || type == DT_UNKNOWN) && length <= NAME_MAX &&
	    length >= found->prefix_length &&
	    !memcmp(name, found->prefix, found->prefix_length) &&
	    found->count < AX_LEFTOVER_BATCH) {
		memcpy(found->names[found->count], name, length);
		found->names[found->count][length] = '\0';
		found->count++;
	}
	return AX_FILLDIR_GO_ON;
}

/* One walk of the folder and the removal of what it found: the count removed. */
static int ax_remove_batch(const struct path *folder,
			   struct ax_leftovers *found)
{
	struct file *dir;
	int err, i, removed = 0;

	dir = dentry_open(folder, O_RDONLY | O_DIRECTORY, current_cred());
	if (IS_ERR(dir))
		return PTR_ERR(dir);
	found->count = 0;
	err = iterate_dir(dir, &found->ctx);
	filp_close(dir, NULL);
	if (err)
		return err;
	for (i = 0; i < found->count; i++)
		if (ax_unlink_in(folder, found->names[i]) == 0)
			removed++;
	return removed;
}

int32_t ax_file_remove_leftovers_at(int32_t folder, const char *prefix)
{
	struct file *dir = ax_folder_handle_get(folder);
	struct ax_leftovers *found;
	int err, pass, total = 0;

	ax_file_step(__func__);
	if (!dir)
		return -EBADF;
	err = ax_one_name(prefix);
	if (err)
		return err;
	found = kzalloc(sizeof(*found), GFP_KERNEL);
	if (!found)
		return -ENOMEM;
	found->ctx.actor = ax_note_leftover;
	found->prefix = prefix;
	found->prefix_length = strlen(prefix);
	/* A full batch may leave more behind: walked again, a bounded number of times. */
	for (pass = 0; pass < 8; pass++) {
		err = ax_remove_batch(&dir->f_path, found);
		if (err < 0)
			break;
		total += err;
		if (found->count < AX_LEFTOVER_BATCH)
			break;
	}
	kfree(found);
	return err < 0 ? err : total;
}
EXPORT_SYMBOL(ax_file_remove_leftovers_at);
