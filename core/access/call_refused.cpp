// SPDX-License-Identifier: GPL-2.0-only
#include "core/access/call_refused.h"

#include "core/access/shown_key.h"
#include "core/seam/kernel_api.h"

void scfg_log_call_refused(const char *call, const char *words, const char *key, const void *buf,
                           int32_t len, bool short_area)
{
    const shown_key shown = show_key(key ? key : "");
    scfg_log(SCFG_LOG_ERR, "%s: %s: scfg_id[%s%s%s], buf[%s], len=[%d]%s\n", call, words,
             key ? "\"" : "", key ? shown.text : "NULL", key ? "\"" : "", buf ? "non-NULL" : "NULL",
             len, short_area ? ", below the item's length" : "");
}
