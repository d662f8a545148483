// SPDX-License-Identifier: GPL-2.0-only
/*
 * The indivisible copies of item values, under the kernel's seqlock_t.  A read
 * may run in interrupt context and never takes the lock: it copies, and copies
 * again while a store ran meanwhile (read_seqbegin waits out one in progress).
 * A store holds the lock with interrupts off, so no read can interrupt a store
 * on the same CPU and then wait for it.
 */
#include <linux/seqlock.h>
#include <linux/string.h>

#include "core/seam/kernel_api.h"

static DEFINE_SEQLOCK(scfg_values);

void scfg_value_read(void *dst, const void *src, uint32_t length)
{
	unsigned int seq;

	do {
		seq = read_seqbegin(&scfg_values);
		memcpy(dst, src, length);
	} while (read_seqretry(&scfg_values, seq));
}

void scfg_value_write(void *dst, const void *src, uint32_t length)
{
	unsigned long flags;

	write_seqlock_irqsave(&scfg_values, flags);
	memcpy(dst, src, length);
	write_sequnlock_irqrestore(&scfg_values, flags);
}
