// SPDX-License-Identifier: GPL-2.0-only
/*
 * The writer lock of item values.  A reader may run in interrupt context and
 * never takes this lock; a writer holds it with interrupts off, so no reader can
 * interrupt a writer on the same CPU and then wait for it.
 */
#include <linux/spinlock.h>

#include "core/seam/kernel_api.h"

static DEFINE_SPINLOCK(scfg_value_spinlock);

unsigned long scfg_value_lock(void)
{
	unsigned long flags;

	spin_lock_irqsave(&scfg_value_spinlock, flags);
	return flags;
}

void scfg_value_unlock(unsigned long state)
{
	spin_unlock_irqrestore(&scfg_value_spinlock, state);
}
