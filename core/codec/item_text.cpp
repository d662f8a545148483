// SPDX-License-Identifier: GPL-2.0-only
// One item's value as text, by the formatter of its type.
#include "core/codec/codec.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"

char *cfg_item_sprintf(char *dst, uint32_t capacity, const cfg_item *item)
{
    for (const show_pair &row : show_pairs) {
        if (row.parser != item->parser)
            continue;
        if (!row.formatter)
            break;
        (void)row.formatter(dst, capacity, item->value, item->length);
        return dst;
    }
    scfg_log(SCFG_LOG_ERR, "%s: unknown data type\n", __func__);
    return nullptr;
}
