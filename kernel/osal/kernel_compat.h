/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * What differs between the kernel releases the modules build for (5.10 to
 * 6.12), in one place, keyed on the release of the kernel headers.  The rest of
 * the kernel code is written against the newest interface and calls these.
 */
#ifndef VUZARAD_KERNEL_COMPAT_H
#define VUZARAD_KERNEL_COMPAT_H

#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/mount.h>
#include <linux/version.h>

/*
 * The mount's id mapping that the VFS calls take since idmapped mounts (5.12):
 * a user namespace until 6.2, a struct mnt_idmap from 6.3; before 5.12 the calls
 * take none.
 */
static inline int ax_vfs_unlink(struct vfsmount *mnt, struct inode *dir,
				struct dentry *dentry)
{
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 3, 0)
	return vfs_unlink(mnt_idmap(mnt), dir, dentry, NULL);
#elif LINUX_VERSION_CODE >= KERNEL_VERSION(5, 12, 0)
	return vfs_unlink(mnt_user_ns(mnt), dir, dentry, NULL);
#else
	(void)mnt;
	return vfs_unlink(dir, dentry, NULL);
#endif
}

/* notify_change on a dentry of an open file's mount. */
static inline int ax_notify_change(struct file *file, struct iattr *attr)
{
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 3, 0)
	return notify_change(file_mnt_idmap(file), file->f_path.dentry, attr,
			     NULL);
#elif LINUX_VERSION_CODE >= KERNEL_VERSION(5, 12, 0)
	return notify_change(file_mnt_user_ns(file), file->f_path.dentry, attr,
			     NULL);
#else
	return notify_change(file->f_path.dentry, attr, NULL);
#endif
}

/* An open relative to a folder: the folder as a struct path since 5.12. */
static inline struct file *ax_file_open_root(const struct path *folder,
					     const char *name, int flags,
					     umode_t mode)
{
#if LINUX_VERSION_CODE >= KERNEL_VERSION(5, 12, 0)
	return file_open_root(folder, name, flags, mode);
#else
	return file_open_root(folder->dentry, folder->mnt, name, flags, mode);
#endif
}

/* The mounts of a rename's two directories, as struct renamedata holds them. */
static inline void ax_renamedata_set_mounts(struct renamedata *rd,
					    struct vfsmount *old_mnt,
					    struct vfsmount *new_mnt)
{
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 3, 0)
	rd->old_mnt_idmap = mnt_idmap(old_mnt);
	rd->new_mnt_idmap = mnt_idmap(new_mnt);
#elif LINUX_VERSION_CODE >= KERNEL_VERSION(5, 12, 0)
	rd->old_mnt_userns = mnt_user_ns(old_mnt);
	rd->new_mnt_userns = mnt_user_ns(new_mnt);
#else
	(void)rd;
	(void)old_mnt;
	(void)new_mnt;
#endif
}

/* The file-lock definitions left <linux/fs.h> for a header of their own in 6.3. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 3, 0)
#include <linux/filelock.h>
#endif
#include <linux/sched.h>

/*
 * A whole-file lock request as flock(2) makes one, owned by the open file: the
 * fields moved into struct file_lock_core in 6.9.
 */
static inline void ax_flock_request(struct file_lock *fl, struct file *file,
				    int type)
{
	locks_init_lock(fl);
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 9, 0)
	fl->c.flc_flags = FL_FLOCK;
	fl->c.flc_type = type;
	fl->c.flc_file = file;
	fl->c.flc_owner = file;
	fl->c.flc_pid = current->tgid;
#else
	fl->fl_flags = FL_FLOCK;
	fl->fl_type = type;
	fl->fl_file = file;
	fl->fl_owner = file;
	fl->fl_pid = current->tgid;
#endif
	fl->fl_end = OFFSET_MAX;
}

/* A folder walk's callback gives bool (go on: true) since 6.1, an int (0) before. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 1, 0)
#define AX_FILLDIR_RESULT bool
#define AX_FILLDIR_GO_ON true
#else
#define AX_FILLDIR_RESULT int
#define AX_FILLDIR_GO_ON 0
#endif

/* The kernel's own stdarg.h came with 5.15; before, <linux/kernel.h> had the compiler's. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(5, 15, 0)
#include <linux/stdarg.h>
#endif

/* A kernel thread that signals its completion as it exits: so named from 5.17. */
#if LINUX_VERSION_CODE < KERNEL_VERSION(5, 17, 0)
#define kthread_complete_and_exit(done, code) complete_and_exit(done, code)
#endif

#endif /* VUZARAD_KERNEL_COMPAT_H */
