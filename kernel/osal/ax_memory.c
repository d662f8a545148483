// SPDX-License-Identifier: GPL-2.0-only
/* Memory of the OS abstraction layer: kmalloc blocks, so kfree releases them too. */
#include "core/seam/ax_osal.h"

#include <linux/export.h>
#include <linux/slab.h>

void *ax_malloc(uint32_t size)
{
	return kmalloc(size, GFP_KERNEL);
}
EXPORT_SYMBOL(ax_malloc);

void ax_free(void *block)
{
	kfree(block);
}
EXPORT_SYMBOL(ax_free);
