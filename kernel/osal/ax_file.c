// SPDX-License-Identifier: GPL-2.0-only
/*
 * Files of the OS abstraction layer over the kernel's file services.  A handle
 * keeps its own position: reads start at the start of the file just opened, and
 * successive writes follow one another.
 */
#include "ax_file_handles.h"
#include "ax_file_paths.h"
#include "kernel_compat.h"
#include "core/seam/ax_osal.h"

#include <linux/err.h>
#include <linux/export.h>
#include <linux/fcntl.h>
#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/limits.h>
#include <linux/mount.h>
#include <linux/namei.h>
#include <linux/stat.h>
#include <linux/uidgid.h>

/* The layer's open flags in the kernel's values, or -1 for a flag it does not know. */
static int ax_open_flags(uint32_t flags)
{
	int kflags;

	if (flags & ~(AX_O_ACCMODE | AX_O_CREAT | AX_O_TRUNC | AX_O_EXCL |
		      AX_O_REGULAR | AX_O_NOFOLLOW))
		return -1;
	switch (flags & AX_O_ACCMODE) {
	case AX_O_RDONLY:
		kflags = O_RDONLY;
		break;
	case AX_O_WRONLY:
		kflags = O_WRONLY;
		break;
	case AX_O_RDWR:
		kflags = O_RDWR;
		break;
	default:
		return -1;
	}
	if (flags & AX_O_CREAT)
		kflags |= O_CREAT;
	if (flags & AX_O_TRUNC)
		kflags |= O_TRUNC;
	if (flags & AX_O_EXCL)
		kflags |= O_EXCL;
	if (flags & AX_O_REGULAR)
		kflags |= O_NONBLOCK;
	if (flags & AX_O_NOFOLLOW)
		kflags |= O_NOFOLLOW;
	return kflags | O_LARGEFILE;
}

/*
 * The open path applies the opener's umask to a new file's mode; the layer's
 * callers ask for an exact mode (a rewritten file keeps the one it had), so a
 * file this open created gets the missing bits back as chmod would give them.
 * Should that fail, the file keeps the narrower mode.
 */
void ax_set_created_mode(struct file *file, umode_t mode)
{
	struct inode *inode = file_inode(file);
	struct iattr attr = {};

	if (!(file->f_mode & FMODE_CREATED) ||
	    (inode->i_mode & S_IALLUGO) == mode)
		return;
	inode_lock(inode);
	attr.ia_mode = mode | (inode->i_mode & ~S_IALLUGO);
	attr.ia_valid = ATTR_MODE | ATTR_CTIME;
	ax_notify_change(file, &attr);
	inode_unlock(inode);
}

int32_t ax_file_open(const char *path, uint32_t flags, uint32_t mode)
{
	int kflags = ax_open_flags(flags);
	umode_t kmode = mode & S_IALLUGO;
	struct file *file;
	int32_t handle;

	if (!path || kflags == -1)
		return -EINVAL;
	if (!(flags & AX_O_NOFOLLOW)) {
		handle = ax_links_allowed(path);
		if (handle)
			return handle;
	}
	file = filp_open(path, kflags, kmode);
	if (IS_ERR(file))
		return PTR_ERR(file);
	if (flags & AX_O_REGULAR) {
		/* Opened without blocking, so a FIFO or a device made no one wait. */
		if (!S_ISREG(file_inode(file)->i_mode)) {
			filp_close(file, NULL);
			return -AX_ENOTREG;
		}
		spin_lock(&file->f_lock);
		file->f_flags &= ~O_NONBLOCK;
		spin_unlock(&file->f_lock);
	}
	if (kflags & O_CREAT)
		ax_set_created_mode(file, kmode);
	handle = ax_file_handle_add(file);
	if (handle < 0) {
		filp_close(file, NULL);
		return -EMFILE;
	}
	return handle;
}
EXPORT_SYMBOL(ax_file_open);

/*
 * An open with creation, as the layer's create-on-open is: a dangling
 * link is followed and the file it names is made, under the kernel's rules for
 * following links.  Only a file this open created is kept open.
 */
int32_t ax_file_create(const char *path, uint32_t mode)
{
	umode_t kmode = mode & S_IALLUGO;
	struct file *file;
	int32_t handle;

	if (!path)
		return -EINVAL;
	handle = ax_links_allowed(path);
	if (handle)
		return handle;
	/*
	 * Without blocking: a FIFO that took the name meanwhile would otherwise
	 * hold the open until someone read it.
	 */
	file = filp_open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_LARGEFILE,
			 kmode);
	if (PTR_ERR_OR_ZERO(file) == -ENXIO)
		return -EEXIST;
	if (IS_ERR(file))
		return PTR_ERR(file);
	if (!(file->f_mode & FMODE_CREATED)) {
		filp_close(file, NULL);
		return -EEXIST;
	}
	spin_lock(&file->f_lock);
	file->f_flags &= ~O_NONBLOCK;
	spin_unlock(&file->f_lock);
	ax_set_created_mode(file, kmode);
	handle = ax_file_handle_add(file);
	if (handle < 0) {
		filp_close(file, NULL);
		return -EMFILE;
	}
	return handle;
}
EXPORT_SYMBOL(ax_file_create);

/* The name's own inode (a link there is not followed) against the open file's. */
int32_t ax_file_same(int32_t handle, const char *path)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);
	struct path found;
	int32_t same;
	int err;

	if (!slot)
		return -EBADF;
	if (!path)
		return -EINVAL;
	err = kern_path(path, 0, &found);
	if (err)
		return err == -ENOENT ? 0 : err;
	same = d_backing_inode(found.dentry) == file_inode(slot->file);
	path_put(&found);
	return same;
}
EXPORT_SYMBOL(ax_file_same);

uint32_t ax_file_size(int32_t handle)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);
	loff_t size;

	if (!slot)
		return 0;
	size = i_size_read(file_inode(slot->file));
	/* A size beyond 32 bits cannot be told; its reader sees a count it cannot get. */
	return size > U32_MAX ? U32_MAX : (uint32_t)size;
}
EXPORT_SYMBOL(ax_file_size);

/* The whole count, in as many calls as the file system needs, or the error. */
int32_t ax_file_read(int32_t handle, void *dst, uint32_t count)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);
	uint32_t done = 0;
	ssize_t n;

	if (!slot)
		return -EBADF;
	if ((!dst && count) || count > INT_MAX)
		return -EINVAL;
	while (done < count) {
		n = kernel_read(slot->file, (char *)dst + done, count - done,
				&slot->pos);
		if (n < 0)
			return n;
		if (n == 0)
			break;
		done += n;
	}
	return done;
}
EXPORT_SYMBOL(ax_file_read);

int32_t ax_file_write(int32_t handle, const void *src, uint32_t count)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);
	uint32_t done = 0;
	ssize_t n;

	if (!slot)
		return -EBADF;
	if ((!src && count) || count > INT_MAX)
		return -EINVAL;
	while (done < count) {
		n = kernel_write(slot->file, (const char *)src + done,
				 count - done, &slot->pos);
		if (n <= 0)
			return n < 0 ? n : -EIO;
		done += n;
	}
	return done;
}
EXPORT_SYMBOL(ax_file_write);

int32_t ax_file_close(int32_t handle)
{
	struct file *file = ax_file_handle_remove(handle);

	if (!file)
		return -EBADF;
	return filp_close(file, NULL);
}
EXPORT_SYMBOL(ax_file_close);

int32_t ax_file_sync(int32_t handle)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);

	if (!slot)
		return -EBADF;
	return vfs_fsync(slot->file, 0);
}
EXPORT_SYMBOL(ax_file_sync);

uint32_t ax_file_mode(int32_t handle)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);

	if (!slot)
		return 0;
	return file_inode(slot->file)->i_mode & S_IALLUGO;
}
EXPORT_SYMBOL(ax_file_mode);

/* Owner and group as numbers of the initial namespace, as the board's tools see them. */
int32_t ax_file_owner(int32_t handle, uint32_t *owner, uint32_t *group)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);
	struct inode *inode;

	if (!slot)
		return -EBADF;
	if (!owner || !group)
		return -EINVAL;
	inode = file_inode(slot->file);
	*owner = from_kuid(&init_user_ns, inode->i_uid);
	*group = from_kgid(&init_user_ns, inode->i_gid);
	return 0;
}
EXPORT_SYMBOL(ax_file_owner);

/*
 * As chown(2) on the open file, with the caller's privilege: a writer that may
 * not give the file away keeps it as its own.
 */
int32_t ax_file_set_owner(int32_t handle, uint32_t owner, uint32_t group)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);
	kuid_t uid = make_kuid(&init_user_ns, owner);
	kgid_t gid = make_kgid(&init_user_ns, group);
	struct iattr attr = {};
	struct inode *inode;
	int err;

	if (!slot)
		return -EBADF;
	if (!uid_valid(uid) || !gid_valid(gid))
		return -EINVAL;
	inode = file_inode(slot->file);
	if (uid_eq(inode->i_uid, uid) && gid_eq(inode->i_gid, gid))
		return 0;
	attr.ia_valid = ATTR_UID | ATTR_GID;
	attr.ia_uid = uid;
	attr.ia_gid = gid;
	inode_lock(inode);
	err = ax_notify_change(slot->file, &attr);
	inode_unlock(inode);
	return err;
}
EXPORT_SYMBOL(ax_file_set_owner);
