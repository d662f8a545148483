// SPDX-License-Identifier: GPL-2.0-only
/*
 * The check of the writes' calling context: a kernel built with sleep-in-atomic
 * checks reports a write from atomic context here, with the caller on the stack,
 * whether or not this write would have slept.
 */
#include <linux/kernel.h>

#include "core/seam/kernel_api.h"

void scfg_might_sleep(void)
{
	might_sleep();
}
