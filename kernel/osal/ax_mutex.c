// SPDX-License-Identifier: GPL-2.0-only
/*
 * Mutexes of the OS abstraction layer.  A handle is an allocated struct mutex: its
 * holder may sleep (file input and output, allocation).  A null handle, which a
 * failed ax_mutex_init leaves, locks and releases nothing.
 */
#include "core/seam/ax_osal.h"

#include <linux/export.h>
#include <linux/mutex.h>
#include <linux/slab.h>

/* The name and the flags are not used: the kernel's mutexes have neither. */
int32_t ax_mutex_init(ax_mutex_t *mutex, const char *name, uint32_t flags)
{
	struct mutex *m;

	if (!mutex)
		return -1;
	m = kmalloc(sizeof(*m), GFP_KERNEL);
	if (!m)
		return -1;
	mutex_init(m);
	*mutex = m;
	return 0;
}
EXPORT_SYMBOL(ax_mutex_init);

void ax_mutex_lock(ax_mutex_t mutex)
{
	if (mutex)
		mutex_lock(mutex);
}
EXPORT_SYMBOL(ax_mutex_lock);

void ax_mutex_unlock(ax_mutex_t mutex)
{
	if (mutex)
		mutex_unlock(mutex);
}
EXPORT_SYMBOL(ax_mutex_unlock);

void ax_mutex_destroy(ax_mutex_t mutex)
{
	if (!mutex)
		return;
	mutex_destroy(mutex);
	kfree(mutex);
}
EXPORT_SYMBOL(ax_mutex_destroy);
