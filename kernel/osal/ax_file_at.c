// SPDX-License-Identifier: GPL-2.0-only
/*
 * The steps on the names of a folder already reached: the check that a name
 * still holds an open file, the rename that replaces a file in one step, the
 * removal of a file.  Each looks the name up in the held folder, never along a
 * path.
 */
#include "ax_file_at.h"
#include "ax_file_handles.h"
#include "ax_file_steps.h"
#include "kernel_compat.h"
#include "core/seam/ax_osal.h"

#include <linux/dcache.h>
#include <linux/err.h>
#include <linux/export.h>
#include <linux/fs.h>
#include <linux/limits.h>
#include <linux/mount.h>
#include <linux/namei.h>
#include <linux/path.h>
#include <linux/string.h>

int ax_one_name(const char *name)
{
	if (!name || !*name || strchr(name, '/') || !strcmp(name, ".") ||
	    !strcmp(name, ".."))
		return -EINVAL;
	return strlen(name) > NAME_MAX ? -ENAMETOOLONG : 0;
}

int ax_unlink_in(const struct path *folder, const char *name)
{
	struct inode *dir = d_inode(folder->dentry);
	struct dentry *dentry;
	int err;

	err = mnt_want_write(folder->mnt);
	if (err)
		return err;
	inode_lock_nested(dir, I_MUTEX_PARENT);
	dentry = lookup_one_len(name, folder->dentry, strlen(name));
	err = PTR_ERR(dentry);
	if (IS_ERR(dentry))
		goto out_unlock;
	if (d_is_negative(dentry))
		err = -ENOENT;
	else if (!d_is_reg(dentry))
		err = -AX_ENOTREG;
	else
		err = ax_vfs_unlink(folder->mnt, dir, dentry);
	dput(dentry);
out_unlock:
	inode_unlock(dir);
	mnt_drop_write(folder->mnt);
	return err;
}

int32_t ax_file_unlink_at(int32_t folder, const char *name)
{
	struct file *dir = ax_folder_handle_get(folder);
	int err = ax_one_name(name);

	ax_file_step(__func__);
	if (!dir)
		return -EBADF;
	return err ? err : ax_unlink_in(&dir->f_path, name);
}
EXPORT_SYMBOL(ax_file_unlink_at);

/* The name's own inode (a link there is not followed) against the open file's. */
int32_t ax_file_same_at(int32_t handle, int32_t folder, const char *name)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);
	struct file *dir = ax_folder_handle_get(folder);
	struct path found;
	int32_t same;
	int err;

	ax_file_step(__func__);
	if (!slot || !dir)
		return -EBADF;
	err = ax_one_name(name);
	if (err)
		return err;
	err = ax_lookup_in(&dir->f_path, name, &found);
	if (err)
		return err == -ENOENT ? 0 : err;
	same = d_inode(found.dentry) == file_inode(slot->file);
	path_put(&found);
	return same;
}
EXPORT_SYMBOL(ax_file_same_at);

/*
 * Both names are looked up under the folder's lock, which every change of its
 * names takes: a name found missing there stays missing until the rename, so
 * AX_RENAME_NOREPLACE needs no support of the file system's own.
 */
int32_t ax_file_rename_at(int32_t folder, const char *from, const char *to,
			  uint32_t flags)
{
	struct file *file = ax_folder_handle_get(folder);
	struct dentry *old_dentry, *new_dentry;
	struct renamedata rd = {};
	const struct path *dir;
	int err;

	ax_file_step(__func__);
	if (!file)
		return -EBADF;
	if (flags & ~AX_RENAME_NOREPLACE)
		return -EINVAL;
	err = ax_one_name(from);
	if (!err)
		err = ax_one_name(to);
	if (err)
		return err;
	dir = &file->f_path;
	err = mnt_want_write(dir->mnt);
	if (err)
		return err;
	/* One folder: its own lock alone, and no folder of the rename's between. */
	lock_rename(dir->dentry, dir->dentry);
	old_dentry = lookup_one_len(from, dir->dentry, strlen(from));
	err = PTR_ERR(old_dentry);
	if (IS_ERR(old_dentry))
		goto out_unlock;
	err = -ENOENT;
	if (d_is_negative(old_dentry))
		goto out_put_old;
	new_dentry = lookup_one_len(to, dir->dentry, strlen(to));
	err = PTR_ERR(new_dentry);
	if (IS_ERR(new_dentry))
		goto out_put_old;
	err = -EEXIST;
	if ((flags & AX_RENAME_NOREPLACE) && d_is_positive(new_dentry))
		goto out_put_new;

	ax_renamedata_set_mounts(&rd, dir->mnt, dir->mnt);
	rd.old_dir = d_inode(dir->dentry);
	rd.old_dentry = old_dentry;
	rd.new_dir = d_inode(dir->dentry);
	rd.new_dentry = new_dentry;
	err = vfs_rename(&rd);

out_put_new:
	dput(new_dentry);
out_put_old:
	dput(old_dentry);
out_unlock:
	unlock_rename(dir->dentry, dir->dentry);
	mnt_drop_write(dir->mnt);
	return err;
}
EXPORT_SYMBOL(ax_file_rename_at);
