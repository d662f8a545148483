/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * What the layer's calls share: the walk that reaches a file's folder once, and
 * the steps on one name of a folder already reached, which never walk a path
 * again.
 */
#ifndef AX_FILE_AT_H
#define AX_FILE_AT_H

#include <linux/fs.h>
#include <linux/path.h>
#include <linux/types.h>

/* 0 for one name of a folder (no '/', neither "." nor ".."), else -EINVAL. */
int ax_one_name(const char *name);

/*
 * The folder that holds the file `path` names and the file's name in it
 * (NAME_MAX + 1 bytes), every symbolic link on the way, the last name's
 * included, followed under the link rule.  0 with the folder held (path_put),
 * or a negative error number.
 */
int ax_walk(const char *path, struct path *folder, char *name);

/*
 * `name` in `folder`, a mount on it crossed and a link there not followed: 0 with
 * `found` held (its dentry negative when nothing is there), or an error.
 */
int ax_lookup_in(const struct path *folder, const char *name,
		 struct path *found);

/*
 * Opens `name` in `folder` with the kernel's open flags, a link at the name never
 * followed (-ELOOP).  With `regular_only`, anything but a regular file is closed
 * again (-AX_ENOTREG) before anyone could be waited for.  A file this open
 * created gets exactly `mode`.  The file, or an ERR_PTR.
 */
struct file *ax_open_in(const struct path *folder, const char *name,
			int kflags, umode_t mode, bool regular_only);

/* Removes the regular file `name` from `folder` (-AX_ENOTREG for anything else). */
int ax_unlink_in(const struct path *folder, const char *name);

#endif /* AX_FILE_AT_H */
