// SPDX-License-Identifier: GPL-2.0-only
#include "core/access/update.h"

#include "core/access/module_globals.h"
#include "core/access/shown_key.h"
#include "core/codec/codec.h"
#include "core/registry/value_copy.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"
#include "vuzarad/scfg.h"

namespace {

uint32_t parse_resolved(const cfg_item *found, const char *key, const char *value,
                        const cfg_item **item, uint8_t *scratch)
{
    // Parsers write as many bytes as the text gives; the zeros behind them are what
    // fills a short value, and anything past the item's length is dropped.
    memset(scratch, 0, scfg_scratch_size);

    if (!found) {
        scfg_log(SCFG_LOG_DEBUG, "No such configure item:%s\n", show_key(key).text);
        return SCFG_ERROR;
    }
    const int parsed = found->parser(value, scratch);
    // The text was never looked at: it is not to be called malformed.
    if (parsed == parse_out_of_memory) {
        scfg_log(SCFG_LOG_ERR, "ax-scfg: value of %s not applied: out of memory\n",
                 show_key(key).text);
        return SCFG_NO_MEMORY;
    }
    if (parsed != 0) {
        scfg_log(SCFG_LOG_WARNING, "ax-scfg: value of %s parse failed\n", show_key(key).text);
        return SCFG_PARSE_FAILED;
    }
    *item = found;
    return SCFG_OK;
}

// In the module's Thumb-2 build on an ARM kernel, a call to a global function of
// this file would be a BL that the kernel's module loader cannot resolve
// (kernel/Kbuild): the file's own callers reach the body by its internal name.
[[gnu::noinline]] uint32_t store_by_item(const cfg_item *item, const void *bytes)
{
    if (debug_level & scfg_debug_inconsistent) {
        cfg_item_snapshot before(item);
        if (memcmp(before.bytes, bytes, item->length) != 0)
            scfg_log(SCFG_LOG_DEBUG, "%s is inconsistent\n", item->name);
    }
    scfg_value_publish(item, bytes);
    if (debug_level & scfg_debug_update) {
        // The trace shows what this call stored, even if another store follows it.
        uint8_t stored[scfg_max_item_length];
        memcpy(stored, bytes, item->length);
        cfg_item shown{item->name, stored, item->parser, item->length};
        cfg_item_printf("update", &shown);
    }
    return SCFG_OK;
}

[[gnu::noinline]] uint32_t update_resolved(const cfg_item *resolved, const char *key,
                                           const char *value)
{
    uint8_t scratch[scfg_scratch_size];
    const cfg_item *item = nullptr;
    const uint32_t status = parse_resolved(resolved, key, value, &item, scratch);
    if (status != SCFG_OK)
        return status;
    return store_by_item(item, scratch);
}

} // namespace

uint32_t scfg_parse_value(const char *key, const char *value, const cfg_item **item,
                          uint8_t *scratch)
{
    return parse_resolved(lookup_config_item_by_id(key), key, value, item, scratch);
}

uint32_t scfg_update_resolved(const cfg_item *resolved, const char *key, const char *value)
{
    return update_resolved(resolved, key, value);
}

uint32_t scfg_update(const char *key, const char *value)
{
    return update_resolved(lookup_config_item_by_id(key), key, value);
}

uint32_t scfg_update_by_item(const cfg_item *item, const void *bytes)
{
    return store_by_item(item, bytes);
}
