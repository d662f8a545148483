// SPDX-License-Identifier: GPL-2.0-only
/* The core's one logging call, forwarded to printk with the message's level. */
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
		printk(KERN_ERR "%pV", &vaf);
		break;
	case SCFG_LOG_WARNING:
		printk(KERN_WARNING "%pV", &vaf);
		break;
	case SCFG_LOG_INFO:
		printk(KERN_INFO "%pV", &vaf);
		break;
	case SCFG_LOG_DEBUG:
		printk(KERN_DEBUG "%pV", &vaf);
		break;
	default:
		/* No level of its own: the kernel's default message level. */
		printk("%pV", &vaf);
		break;
	}
	va_end(args);
}
