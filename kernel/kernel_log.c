// SPDX-License-Identifier: GPL-2.0-only
/*
 * The core's one logging call, forwarded to printk with the message's level.
 * Every message of the module, trace lines included, carries the module's name
 * first, as pr_fmt gives it.  Debug messages are printed whatever the kernel's
 * DEBUG and dynamic-debug settings (printk, not pr_debug), and the trace lines
 * have no level of their own (KERN_DEFAULT), for which pr_* has no form:
 * scripts/lib/kernel-lint lets checkpatch's preference for pr_* pass here.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/kernel.h>
#include <linux/printk.h>

#include "kernel/osal/kernel_compat.h"
#include "core/seam/kernel_api.h"

void scfg_log(int level, const char *fmt, ...)
{
	struct va_format vaf;
	va_list args;

	va_start(args, fmt);
	vaf.fmt = fmt;
	vaf.va = &args;
	switch (level) {
	case SCFG_LOG_ERR:
		pr_err("%pV", &vaf);
		break;
	case SCFG_LOG_WARNING:
		pr_warn("%pV", &vaf);
		break;
	case SCFG_LOG_INFO:
		pr_info("%pV", &vaf);
		break;
	case SCFG_LOG_DEBUG:
		printk(KERN_DEBUG pr_fmt("%pV"), &vaf);
		break;
	default:
		printk(KERN_DEFAULT pr_fmt("%pV"), &vaf);
		break;
	}
	va_end(args);
}
