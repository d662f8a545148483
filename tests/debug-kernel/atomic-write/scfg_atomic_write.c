// SPDX-License-Identifier: GPL-2.0-only
/*
 * A write from atomic context, on purpose: under a spinlock.  A kernel with
 * sleep-in-atomic checks must report "sleeping function called from invalid
 * context" from the write's might_sleep(), although this write does not sleep:
 * its key is missing, so it is refused right after that check.
 */
#include <linux/module.h>
#include <linux/printk.h>
#include <linux/spinlock.h>

#include <vuzarad/scfg.h>

static DEFINE_SPINLOCK(scfg_atomic_lock);

static int __init scfg_atomic_write_init(void)
{
	static const u8 byte = 1;
	u32 status;

	spin_lock(&scfg_atomic_lock);
	status = scfg_write(0, NULL, sizeof(byte), &byte);
	spin_unlock(&scfg_atomic_lock);
	pr_info("scfg-atomic: a write under a spinlock => %u\n", status);
	return 0;
}

static void __exit scfg_atomic_write_exit(void)
{
}

module_init(scfg_atomic_write_init);
module_exit(scfg_atomic_write_exit);

MODULE_DESCRIPTION("a write from atomic context, for the debug kernel to report");
MODULE_LICENSE("GPL");
