// SPDX-License-Identifier: GPL-2.0-only
/*
 * The module frame of vuzarad.ko: what the kernel's module loader sees.  The
 * start-up, shutdown, parameters and the six operations live in the C++ core;
 * this file only declares them to the kernel.  Exports stay here, in C, so that
 * genksyms gives each of them a version CRC from its C prototype.
 */
#include <linux/export.h>
#include <linux/init.h>
#include <linux/module.h>
#include <linux/moduleparam.h>

#include <vuzarad/scfg.h>

#include "core/seam/module_frame.h"
#include "debugfs_view.h"
#include "module_world.h"

/*
 * module_init makes init_module an alias of its function, which must therefore be
 * defined in this file.
 */
static int __init vuzarad_init(void)
{
	int status;

	scfg_world_init();
	status = scfg_init();
	if (status == 0)
		scfg_debugfs_view_add();
	else
		scfg_world_exit();
	return status;
}

/* The view goes first: it reads the store until it is removed. */
static void __exit vuzarad_exit(void)
{
	scfg_debugfs_view_remove();
	scfg_exit();
	scfg_world_exit();
}

module_init(vuzarad_init);
module_exit(vuzarad_exit);

module_param(scfg_file, charp, 0);
MODULE_PARM_DESC(scfg_file,
		 "the configuration file (default " SCFG_DEFAULT_FILE ")");
module_param(debug_level, int, 0);
MODULE_PARM_DESC(debug_level, "scfg debug level");

EXPORT_SYMBOL(scfg_read);
EXPORT_SYMBOL(ax_scfg_read);
EXPORT_SYMBOL(ax_device_config_tlv_get);
EXPORT_SYMBOL(scfg_write);
EXPORT_SYMBOL(ax_scfg_write);
EXPORT_SYMBOL(ax_device_config_tlv_set);

MODULE_DESCRIPTION("startup configuration store");
MODULE_LICENSE("GPL");
