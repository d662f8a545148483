/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * What the layer's path calls share: a path split into its folder and its last
 * name, and the removal of a name from a folder already found.
 */
#ifndef AX_FILE_PATHS_H
#define AX_FILE_PATHS_H

#include <linux/path.h>
#include <linux/types.h>

/* A path split into its directory and its last name, in one copy of the path. */
struct ax_split_path {
	char *copy;
	const char *dir;
	const char *name;
};

/* 0, or a negative error number; the copy is released with kfree. */
int ax_split(const char *path, struct ax_split_path *split);
/* The folder that holds `path`, opened for reading, or an ERR_PTR. */
struct file *ax_open_folder_of(const char *path);
/*
 * Removes `name` from the folder `parent`; only a regular file when
 * `regular_only` (-EPERM for anything else).
 */
int ax_unlink_in(const struct path *parent, const char *name,
		 bool regular_only);

/* 0 when every link at the path's last name may be followed, else -EACCES. */
int ax_links_allowed(const char *path);

#endif /* AX_FILE_PATHS_H */
