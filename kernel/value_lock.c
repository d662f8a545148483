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

/*
 * A read's copy, inline and four bytes a step: most values are 4-byte words, and
 * for copies of 1 to 64 bytes memcpy's call and set-up cost more than the copy.
 * READ_ONCE keeps the compiler from making the loop a memcpy call after all.
 */
static __always_inline void scfg_copy_out(u8 *dst, const u8 *src, u32 length)
{
	const u8 *const end = src + length;

	for (; end - src >= 4; src += 4, dst += 4) {
		dst[0] = READ_ONCE(src[0]);
		dst[1] = READ_ONCE(src[1]);
		dst[2] = READ_ONCE(src[2]);
		dst[3] = READ_ONCE(src[3]);
	}
	for (; src != end; src++, dst++)
		*dst = READ_ONCE(*src);
}

void scfg_value_read(void *dst, const void *src, uint32_t length)
{
	unsigned int seq;

	do {
		seq = read_seqbegin(&scfg_values);
		scfg_copy_out(dst, src, length);
	} while (read_seqretry(&scfg_values, seq));
}

void scfg_value_write(void *dst, const void *src, uint32_t length)
{
	unsigned long flags;

	write_seqlock_irqsave(&scfg_values, flags);
	memcpy(dst, src, length);
	write_sequnlock_irqrestore(&scfg_values, flags);
}
