// SPDX-License-Identifier: GPL-2.0-only
/*
 * Files of the OS abstraction layer over the kernel's file services.  A handle
 * keeps its own position: reads start at the start of the file just opened, and
 * successive writes follow one another.
 */
#include "ax_file_handles.h"
#include "ax_file_steps.h"
#include "ax_file_at.h"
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

/*
 * The layer's open flags in the kernel's values, or -1 for a flag it does not
 * know; AX_O_REGULAR is the open's own (ax_open_in).
 */
static int ax_open_flags(uint32_t flags)
{
	int kflags;

	if (flags & ~(AX_O_ACCMODE | AX_O_CREAT | AX_O_TRUNC | AX_O_EXCL |
		      AX_O_REGULAR))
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
	return kflags;
}

/*
 * The open path applies the opener's umask to a new file's mode; the layer's
 * callers ask for an exact mode (a rewritten file keeps the one it had), so a
 * file this open created gets the missing bits back as chmod would give them.
 * Should that fail, the file keeps the narrower mode.
 */
static void ax_set_created_mode(struct file *file, umode_t mode)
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

struct file *ax_open_in(const struct path *folder, const char *name,
			int kflags, umode_t mode, bool regular_only)
{
	struct file *file;
	int err = ax_one_name(name);

	if (err)
		return ERR_PTR(err);
	kflags |= O_NOFOLLOW | O_LARGEFILE;
	/* Without blocking, so that a FIFO or a device makes no one wait. */
	if (regular_only)
		kflags |= O_NONBLOCK;
	file = ax_file_open_root(folder, name, kflags, mode);
	/* A FIFO without a reader, opened for writing. */
	if (regular_only && PTR_ERR_OR_ZERO(file) == -ENXIO)
		return ERR_PTR(-AX_ENOTREG);
	if (IS_ERR(file))
		return file;
	if (regular_only) {
		if (!S_ISREG(file_inode(file)->i_mode)) {
			err = S_ISDIR(file_inode(file)->i_mode) ? -EISDIR :
								  -AX_ENOTREG;
			filp_close(file, NULL);
			return ERR_PTR(err);
		}
		spin_lock(&file->f_lock);
		file->f_flags &= ~O_NONBLOCK;
		spin_unlock(&file->f_lock);
	}
	if (kflags & O_CREAT)
		ax_set_created_mode(file, mode);
	return file;
}

/*
 * Hard links in a folder that others can write: the kernel cannot be asked
 * here whether it protects them (fs.protected_hardlinks), so a file there with
 * more than one link is taken for one planted by the folder's writers, and
 * refused as a link the rule refuses.
 */
static int ax_hard_links_allowed(const struct path *folder, struct file *file)
{
	/* 0022: a folder that its group or others may write. */
	if (file_inode(file)->i_nlink > 1 &&
	    (d_inode(folder->dentry)->i_mode & 0022))
		return -EACCES;
	return 0;
}

static int32_t ax_open_at(const struct path *folder, const char *name,
			  uint32_t flags, uint32_t mode)
{
	int kflags = ax_open_flags(flags);
	bool regular_only = flags & AX_O_REGULAR;
	struct file *file;
	int err;

	if (kflags == -1)
		return -EINVAL;
	file = ax_open_in(folder, name, kflags, mode & S_IALLUGO, regular_only);
	if (IS_ERR(file))
		return PTR_ERR(file);
	err = regular_only ? ax_hard_links_allowed(folder, file) : 0;
	if (err) {
		filp_close(file, NULL);
		return err;
	}
	return ax_file_handle_add(file);
}

/* The folder reached once, then the name opened in it, as ax_file_open_at does. */
int32_t ax_file_open(const char *path, uint32_t flags, uint32_t mode)
{
	struct path folder;
	char name[NAME_MAX + 1];
	int32_t handle;

	handle = ax_walk(path, &folder, name);
	if (handle)
		return handle;
	handle = ax_open_at(&folder, name, flags, mode);
	path_put(&folder);
	return handle;
}
EXPORT_SYMBOL(ax_file_open);

int32_t ax_file_open_at(int32_t folder, const char *name, uint32_t flags,
			uint32_t mode)
{
	struct file *dir = ax_folder_handle_get(folder);

	ax_file_step(__func__);
	if (!dir)
		return -EBADF;
	return ax_open_at(&dir->f_path, name, flags, mode);
}
EXPORT_SYMBOL(ax_file_open_at);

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

	ax_file_step(__func__);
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

	ax_file_step(__func__);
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

	ax_file_step(__func__);
	if (!file)
		return -EBADF;
	return filp_close(file, NULL);
}
EXPORT_SYMBOL(ax_file_close);

int32_t ax_file_sync(int32_t handle)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);

	ax_file_step(__func__);
	if (!slot)
		return -EBADF;
	return vfs_fsync(slot->file, 0);
}
EXPORT_SYMBOL(ax_file_sync);

/* Owner and group as numbers of the initial namespace, as the board's tools see them. */
int32_t ax_file_stat(int32_t handle, struct ax_file_info *info)
{
	struct ax_file_slot *slot = ax_file_handle_get(handle);
	struct inode *inode;

	ax_file_step(__func__);
	if (!slot)
		return -EBADF;
	if (!info)
		return -EINVAL;
	inode = file_inode(slot->file);
	info->size = i_size_read(inode);
	info->mode = inode->i_mode & S_IALLUGO;
	info->owner = from_kuid(&init_user_ns, inode->i_uid);
	info->group = from_kgid(&init_user_ns, inode->i_gid);
	info->links = inode->i_nlink;
	return 0;
}
EXPORT_SYMBOL(ax_file_stat);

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

	ax_file_step(__func__);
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
