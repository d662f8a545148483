// SPDX-License-Identifier: GPL-2.0-only
/* ax_osal.ko: the board's OS abstraction layer as a module of its own. */
#include "ax_file_handles.h"

#include <linux/init.h>
#include <linux/module.h>

static int __init ax_osal_init(void)
{
	return 0;
}

/* Its users are gone by now; a file one of them left open is named and closed. */
static void __exit ax_osal_exit(void)
{
	ax_file_handles_close_all();
}

module_init(ax_osal_init);
module_exit(ax_osal_exit);

MODULE_DESCRIPTION("OS abstraction layer: memory, files, mutexes");
/* The layer's rename and unlink need the kernel's GPL-only write access to mounts. */
MODULE_LICENSE("GPL");
