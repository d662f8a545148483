// SPDX-License-Identifier: GPL-2.0-only
// The host has no atomic context: a write may always sleep.
#include "core/seam/kernel_api.h"

void scfg_might_sleep(void)
{
}
