// SPDX-License-Identifier: GPL-2.0-only
#include "core/registry/value_copy.h"

#include "core/seam/kernel_api.h"

// The copies are the platform's (core/seam/kernel_api.h): the kernel's seqlock_t on
// the board, a sequence counter of the host's own there.
void scfg_value_snapshot(const cfg_item *item, void *dst)
{
    scfg_value_read(dst, item->value, item->length);
}

void scfg_value_publish(const cfg_item *item, const void *src)
{
    scfg_value_write(item->value, src, item->length);
}
