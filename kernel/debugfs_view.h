/* SPDX-License-Identifier: GPL-2.0-only */
/* The store's live view in debugfs: vuzarad/config. */
#ifndef VUZARAD_KERNEL_DEBUGFS_VIEW_H
#define VUZARAD_KERNEL_DEBUGFS_VIEW_H

/* Adds the view; without debugfs in the kernel, does nothing. */
void scfg_debugfs_view_add(void);
/* Removes the view and waits for reads of it in progress. */
void scfg_debugfs_view_remove(void);

#endif
