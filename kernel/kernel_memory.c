// SPDX-License-Identifier: GPL-2.0-only
/*
 * The core's allocations.  kmalloc and kstrdup take GFP flags and are partly
 * inline in the kernel's headers, so the core calls these two instead; it
 * releases both with the kernel's own kfree.
 */
#include <linux/slab.h>
#include <linux/string.h>

#include "core/seam/kernel_api.h"

void *scfg_kmalloc(size_t size)
{
	return kmalloc(size, GFP_KERNEL);
}

char *scfg_kstrdup(const char *s)
{
	return kstrdup(s, GFP_KERNEL);
}
