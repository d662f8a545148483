// SPDX-License-Identifier: GPL-2.0-only
/*
 * The path operations that replacing a file safely needs: the file a path names
 * once its links are followed, rename over an existing file in one step, flush a
 * directory, remove a file.  The last three take the directory of a path and the
 * name within it, as the system calls do.
 */
#include "ax_file_paths.h"
#include "kernel_compat.h"
#include "core/seam/ax_osal.h"

#include <linux/cred.h>
#include <linux/dcache.h>
#include <linux/err.h>
#include <linux/export.h>
#include <linux/fcntl.h>
#include <linux/fs.h>
#include <linux/mount.h>
#include <linux/namei.h>
#include <linux/path.h>
#include <linux/slab.h>
#include <linux/string.h>

int ax_split(const char *path, struct ax_split_path *split)
{
	char *slash;

	if (!path || !*path)
		return -EINVAL;
	split->copy = kstrdup(path, GFP_KERNEL);
	if (!split->copy)
		return -ENOMEM;
	slash = strrchr(split->copy, '/');
	if (!slash) {
		split->dir = ".";
		split->name = split->copy;
	} else {
		*slash = '\0';
		split->dir = slash == split->copy ? "/" : split->copy;
		split->name = slash + 1;
	}
	if (!*split->name) {
		kfree(split->copy);
		return -EINVAL;
	}
	return 0;
}

/*
 * The kernel's rule for links in shared folders (fs.protected_symlinks),
 * extended to every folder that its group or others can write: a link there is
 * followed only when its owner is the one who follows it or owns the folder, so
 * that whoever can write the folder cannot aim a writer elsewhere.  Applied to
 * the chain of links at the path's last name, the names a folder writer can
 * plant; 0, or -EACCES for a link the rule refuses.
 */
int ax_links_allowed(const char *path)
{
	DEFINE_DELAYED_CALL(done);
	char *at = kstrdup(path, GFP_KERNEL);
	struct inode *link, *dir;
	struct dentry *parent;
	const char *target;
	struct path found;
	char *next, *slash;
	int hop, err = 0;

	if (!at)
		return -ENOMEM;
	for (hop = 0; hop < 40 && !err; hop++) {
		if (kern_path(at, 0, &found))
			break;
		if (!d_is_symlink(found.dentry)) {
			path_put(&found);
			break;
		}
		link = d_inode(found.dentry);
		parent = dget_parent(found.dentry);
		dir = d_inode(parent);
		/* 0022: a folder that its group or others may write. */
		if ((dir->i_mode & 0022) &&
		    !uid_eq(link->i_uid, current_fsuid()) &&
		    !uid_eq(link->i_uid, dir->i_uid))
			err = -EACCES;
		dput(parent);
		if (err) {
			path_put(&found);
			break;
		}
		target = vfs_get_link(found.dentry, &done);
		next = NULL;
		if (!IS_ERR(target)) {
			slash = strrchr(at, '/');
			if (target[0] == '/' || !slash)
				next = kstrdup(target, GFP_KERNEL);
			else
				next = kasprintf(GFP_KERNEL, "%.*s/%s",
						 (int)(slash - at), at, target);
		}
		do_delayed_call(&done);
		path_put(&found);
		if (IS_ERR(target))
			break;
		if (!next)
			err = -ENOMEM;
		kfree(at);
		at = next;
	}
	kfree(at);
	return err;
}

/*
 * The kernel's own path walk, following every link as an open does (its rules on
 * following links included), then the path of what it reached, as seen from the
 * caller's root.  A file removed meanwhile has no path to give.
 */
char *ax_file_resolve(const char *path)
{
	struct path found;
	char *buffer, *name, *copy = NULL;

	if (!path || !*path || ax_links_allowed(path) ||
	    kern_path(path, LOOKUP_FOLLOW, &found))
		return NULL;
	buffer = kmalloc(PATH_MAX, GFP_KERNEL);
	if (buffer && !d_unlinked(found.dentry)) {
		name = d_path(&found, buffer, PATH_MAX);
		if (!IS_ERR(name))
			copy = kstrdup(name, GFP_KERNEL);
	}
	kfree(buffer);
	path_put(&found);
	return copy;
}
EXPORT_SYMBOL(ax_file_resolve);

static int ax_rename(const char *from, const char *to)
{
	struct ax_split_path old_split, new_split;
	struct path old_dir, new_dir;
	struct dentry *trap, *old_dentry, *new_dentry;
	struct renamedata rd = {};
	int err;

	err = ax_split(from, &old_split);
	if (err)
		return err;
	err = ax_split(to, &new_split);
	if (err)
		goto out_free_old;
	err = kern_path(old_split.dir, LOOKUP_FOLLOW | LOOKUP_DIRECTORY,
			&old_dir);
	if (err)
		goto out_free_new;
	err = kern_path(new_split.dir, LOOKUP_FOLLOW | LOOKUP_DIRECTORY,
			&new_dir);
	if (err)
		goto out_put_old;
	err = -EXDEV;
	if (old_dir.mnt != new_dir.mnt)
		goto out_put_new;
	err = mnt_want_write(old_dir.mnt);
	if (err)
		goto out_put_new;

	/* Since 6.7 the lock fails for directories of different file systems. */
	trap = lock_rename(new_dir.dentry, old_dir.dentry);
	err = PTR_ERR(trap);
	if (IS_ERR(trap))
		goto out_drop_write;
	old_dentry = lookup_one_len(old_split.name, old_dir.dentry,
				    strlen(old_split.name));
	err = PTR_ERR(old_dentry);
	if (IS_ERR(old_dentry))
		goto out_unlock;
	err = -ENOENT;
	if (d_is_negative(old_dentry))
		goto out_put_old_dentry;
	err = -EINVAL;
	if (old_dentry == trap)
		goto out_put_old_dentry;
	new_dentry = lookup_one_len(new_split.name, new_dir.dentry,
				    strlen(new_split.name));
	err = PTR_ERR(new_dentry);
	if (IS_ERR(new_dentry))
		goto out_put_old_dentry;
	err = -ENOTEMPTY;
	if (new_dentry == trap)
		goto out_put_new_dentry;

	ax_renamedata_set_mounts(&rd, old_dir.mnt, new_dir.mnt);
	rd.old_dir = d_inode(old_dir.dentry);
	rd.old_dentry = old_dentry;
	rd.new_dir = d_inode(new_dir.dentry);
	rd.new_dentry = new_dentry;
	err = vfs_rename(&rd);

out_put_new_dentry:
	dput(new_dentry);
out_put_old_dentry:
	dput(old_dentry);
out_unlock:
	unlock_rename(new_dir.dentry, old_dir.dentry);
out_drop_write:
	mnt_drop_write(old_dir.mnt);
out_put_new:
	path_put(&new_dir);
out_put_old:
	path_put(&old_dir);
out_free_new:
	kfree(new_split.copy);
out_free_old:
	kfree(old_split.copy);
	return err;
}

int32_t ax_file_rename(const char *from, const char *to)
{
	return ax_rename(from, to);
}
EXPORT_SYMBOL(ax_file_rename);

struct file *ax_open_folder_of(const char *path)
{
	struct ax_split_path split;
	struct file *dir;
	int err;

	err = ax_split(path, &split);
	if (err)
		return ERR_PTR(err);
	dir = filp_open(split.dir, O_RDONLY | O_DIRECTORY, 0);
	kfree(split.copy);
	return dir;
}

/* Flushes the directory that holds `path`, so that a rename into it is durable. */
int32_t ax_file_sync_dir(const char *path)
{
	struct file *dir = ax_open_folder_of(path);
	int err;

	if (IS_ERR(dir))
		return PTR_ERR(dir);
	err = vfs_fsync(dir, 0);
	filp_close(dir, NULL);
	return err;
}
EXPORT_SYMBOL(ax_file_sync_dir);

int ax_unlink_in(const struct path *parent, const char *name, bool regular_only)
{
	struct inode *dir = d_inode(parent->dentry);
	struct dentry *dentry;
	int err;

	err = mnt_want_write(parent->mnt);
	if (err)
		return err;
	inode_lock_nested(dir, I_MUTEX_PARENT);
	dentry = lookup_one_len(name, parent->dentry, strlen(name));
	err = PTR_ERR(dentry);
	if (IS_ERR(dentry))
		goto out_unlock;
	if (d_is_negative(dentry))
		err = -ENOENT;
	else if (regular_only && !d_is_reg(dentry))
		err = -EPERM;
	else
		err = ax_vfs_unlink(parent->mnt, dir, dentry);
	dput(dentry);
out_unlock:
	inode_unlock(dir);
	mnt_drop_write(parent->mnt);
	return err;
}

static int ax_unlink(const char *path)
{
	struct ax_split_path split;
	struct path parent;
	int err;

	err = ax_split(path, &split);
	if (err)
		return err;
	err = kern_path(split.dir, LOOKUP_FOLLOW | LOOKUP_DIRECTORY, &parent);
	if (!err) {
		err = ax_unlink_in(&parent, split.name, false);
		path_put(&parent);
	}
	kfree(split.copy);
	return err;
}

int32_t ax_file_unlink(const char *path)
{
	return ax_unlink(path);
}
EXPORT_SYMBOL(ax_file_unlink);
