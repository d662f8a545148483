// SPDX-License-Identifier: GPL-2.0-only
/*
 * The walk to a file's folder, made once: name by name from the caller's root
 * or working folder, each symbolic link on the way read from the very object
 * that was checked and followed only under the link rule.  What the walk
 * reached is held, and every later step of the caller works in it: a name
 * changed behind the walk cannot aim that step elsewhere.
 */
#include "ax_file_at.h"
#include "ax_file_handles.h"
#include "ax_file_steps.h"
#include "core/seam/ax_osal.h"

#include <linux/cred.h>
#include <linux/dcache.h>
#include <linux/delayed_call.h>
#include <linux/err.h>
#include <linux/export.h>
#include <linux/fcntl.h>
#include <linux/fs.h>
#include <linux/fs_struct.h>
#include <linux/limits.h>
#include <linux/magic.h>
#include <linux/mount.h>
#include <linux/namei.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/stat.h>
#include <linux/string.h>

_Static_assert(AX_MAXSYMLINKS == MAXSYMLINKS && AX_NAME_MAX == NAME_MAX,
	       "the layer's bounds are the kernel's");

int ax_lookup_in(const struct path *folder, const char *name,
		 struct path *found)
{
	struct dentry *dentry;

	dentry = lookup_one_len_unlocked(name, folder->dentry, strlen(name));
	if (IS_ERR(dentry))
		return PTR_ERR(dentry);
	found->mnt = mntget(folder->mnt);
	found->dentry = dentry;
	/* A mount on the name is what an open of the name reaches. */
	while (d_mountpoint(found->dentry) && follow_down_one(found))
		;
	return 0;
}

/*
 * The kernel's rule for links in shared folders (fs.protected_symlinks),
 * extended to every folder that its group or others can write: a link there is
 * followed only when its owner is the one who follows it or owns the folder, so
 * that whoever can write the folder cannot aim a walk elsewhere.
 */
static int ax_link_allowed(const struct path *folder, const struct inode *link)
{
	const struct inode *dir = d_inode(folder->dentry);

	/* 0022: a folder that its group or others may write. */
	if (!(dir->i_mode & 0022) ||
	    uid_eq(link->i_uid, current_fsuid()) ||
	    uid_eq(link->i_uid, dir->i_uid))
		return 0;
	return -EACCES;
}

/* "..": the folder above, across the mounts below it, never above the root. */
static void ax_walk_up(struct path *at, const struct path *root)
{
	struct dentry *parent;

	while (!path_equal(at, root)) {
		if (at->dentry != at->mnt->mnt_root) {
			parent = dget_parent(at->dentry);
			dput(at->dentry);
			at->dentry = parent;
			return;
		}
		if (!follow_up(at))
			return;
	}
}

/*
 * Puts the link's target in front of what is left to walk (`rest`), in
 * `spare`; an absolute target starts again at the root.  The links of /proc
 * (a process's open files and the like) name no path and are not followed.
 */
static int ax_follow_link(struct dentry *link, const char *rest, char *spare,
			  struct path *at, const struct path *root)
{
	DEFINE_DELAYED_CALL(done);
	const char *target;
	int length;

	if (link->d_sb->s_magic == PROC_SUPER_MAGIC)
		return -ELOOP;
	target = vfs_get_link(link, &done);
	if (IS_ERR(target))
		return PTR_ERR(target);
	if (*rest)
		length = snprintf(spare, PATH_MAX, "%s/%s", target, rest);
	else
		length = snprintf(spare, PATH_MAX, "%s", target);
	if (*target == '/') {
		path_put(at);
		*at = *root;
		path_get(at);
	}
	do_delayed_call(&done);
	return length < PATH_MAX ? 0 : -ENAMETOOLONG;
}

/* On into `found`, a folder, or the reason the walk cannot go on. */
static int ax_walk_into(struct path *at, struct path *found)
{
	int err = 0;

	if (d_is_negative(found->dentry))
		err = -ENOENT;
	else if (!d_can_lookup(found->dentry))
		err = -ENOTDIR;
	if (err) {
		path_put(found);
		return err;
	}
	path_put(at);
	*at = *found;
	return 0;
}

int ax_walk(const char *path, struct path *folder, char *name)
{
	char *buffer, *rest, *spare, *part, *next;
	struct path root, at, found;
	int links = 0, err;
	size_t length;
	bool last;

	if (!path || !*path)
		return -ENOENT;
	buffer = kmalloc(2 * PATH_MAX + NAME_MAX + 1, GFP_KERNEL);
	if (!buffer)
		return -ENOMEM;
	rest = buffer;
	spare = rest + PATH_MAX;
	part = spare + PATH_MAX;
	if (strscpy(rest, path, PATH_MAX) < 0) {
		kfree(buffer);
		return -ENAMETOOLONG;
	}
	get_fs_root(current->fs, &root);
	if (*path == '/') {
		at = root;
		path_get(&at);
	} else {
		get_fs_pwd(current->fs, &at);
	}
	next = rest;
	for (;;) {
		while (*next == '/')
			next++;
		/* A path that ends in a folder names no file. */
		err = -EISDIR;
		if (!*next)
			break;
		length = strcspn(next, "/");
		err = -ENAMETOOLONG;
		if (length > NAME_MAX)
			break;
		memcpy(part, next, length);
		part[length] = '\0';
		next += length;
		last = !*next;
		err = -EISDIR;
		if (!strcmp(part, ".") || !strcmp(part, "..")) {
			if (!strcmp(part, ".."))
				ax_walk_up(&at, &root);
			if (last)
				break;
			continue;
		}
		err = ax_lookup_in(&at, part, &found);
		if (err)
			break;
		if (d_is_symlink(found.dentry)) {
			err = ++links > MAXSYMLINKS ? -ELOOP :
				ax_link_allowed(&at, d_inode(found.dentry));
			if (!err)
				err = ax_follow_link(found.dentry, next, spare,
						     &at, &root);
			path_put(&found);
			if (err)
				break;
			swap(rest, spare);
			next = rest;
			continue;
		}
		if (last) {
			/* A missing name is where the file would be made. */
			err = d_can_lookup(found.dentry) ? -EISDIR : 0;
			path_put(&found);
			break;
		}
		err = ax_walk_into(&at, &found);
		if (err)
			break;
	}
	if (err) {
		path_put(&at);
	} else {
		*folder = at;
		strscpy(name, part, NAME_MAX + 1);
	}
	path_put(&root);
	kfree(buffer);
	return err;
}

int32_t ax_folder_open(const char *path, char *name)
{
	struct path folder;
	struct file *dir;
	int err;

	ax_file_step(__func__);
	if (!name)
		return -EINVAL;
	err = ax_walk(path, &folder, name);
	if (err)
		return err;
	/* The walk checked the way in; the folder is held, not read. */
	dir = dentry_open(&folder, O_RDONLY | O_DIRECTORY, current_cred());
	path_put(&folder);
	if (IS_ERR(dir))
		return PTR_ERR(dir);
	return ax_file_handle_add(dir);
}
EXPORT_SYMBOL(ax_folder_open);

void ax_folder_close(int32_t folder)
{
	struct file *dir = ax_file_handle_remove(folder);

	ax_file_step(__func__);
	if (dir)
		filp_close(dir, NULL);
}
EXPORT_SYMBOL(ax_folder_close);

int32_t ax_folder_sync(int32_t folder)
{
	struct file *dir = ax_folder_handle_get(folder);

	ax_file_step(__func__);
	if (!dir)
		return -EBADF;
	return vfs_fsync(dir, 0);
}
EXPORT_SYMBOL(ax_folder_sync);
