// SPDX-License-Identifier: GPL-2.0-only
// The trace line of one item: "<tag>: CFG_ID_<name> = <value> ", without a level.
#include "core/codec/codec.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"

void cfg_item_printf(const char *tag, const cfg_item *item)
{
    // Secrets (the password and the pre-shared key) never reach the log.
    if (scfg_item_is_secret(item)) {
        scfg_log(SCFG_LOG_DEFAULT, "%s: CFG_ID_%s = %s \n", tag, item->name, "<hidden>");
        return;
    }
    char text[512];
    // A record whose type has no formatter (none in the catalogue) shows an empty
    // value, after cfg_item_sprintf's own error message.
    const char *shown = cfg_item_sprintf(text, sizeof(text), item);
    scfg_log(SCFG_LOG_DEFAULT, "%s: CFG_ID_%s = %s \n", tag, item->name, shown ? shown : "");
}
