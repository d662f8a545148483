// SPDX-License-Identifier: GPL-2.0-only
#include "ax_file_steps.h"

#include <linux/compiler.h>
#include <linux/export.h>

static void (*ax_step_hook)(const char *call);

void ax_file_step(const char *call)
{
	void (*hook)(const char *call) = READ_ONCE(ax_step_hook);

	if (hook)
		hook(call);
}

void ax_file_set_step_hook(void (*hook)(const char *call))
{
	WRITE_ONCE(ax_step_hook, hook);
}
EXPORT_SYMBOL_GPL(ax_file_set_step_hook);
