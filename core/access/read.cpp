// SPDX-License-Identifier: GPL-2.0-only
// The exported reads: one item by key into a byte area, or by id into a TLV record.
#include "core/access/call_refused.h"
#include "core/access/module_globals.h"
#include "core/codec/codec.h"
#include "core/registry/value_copy.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"
#include "vuzarad/scfg.h"

namespace {

// A traced read copies once more, so that the trace shows exactly the bytes it
// returns.  Out of line: the snapshot's area on the stack brings the stack guard
// (a read of the guard on entry and a check on return), which the untraced read
// then does without.
[[gnu::noinline]] void traced_read(const cfg_item *item, void *buf)
{
    const cfg_item_snapshot snapshot(item);
    cfg_item_printf("read", &snapshot.item);
    memcpy(buf, snapshot.bytes, item->length);
}

// scfg_read and ax_scfg_read; `call` names the operation in its message.  Out of
// line: each of the two is then one branch to it, not a copy of the read.
[[gnu::noinline]] uint32_t read_by_key(const char *call, const char *scfg_id, int32_t len,
                                       void *buf)
{
    if (!buf || len == 0 || !scfg_id) {
        scfg_log_call_refused(call, "scfg error", scfg_id, buf, len);
        return SCFG_PARAM;
    }
    const cfg_item *item = lookup_config_item_by_id(scfg_id);
    if (!item || !item->value)
        return SCFG_ERROR;
    // -1 is a caller saying "room enough": it passes as 4294967295.
    if (static_cast<uint32_t>(len) < item->length)
        return SCFG_ERROR;

    // The one copy of a read goes straight into the caller's area.
    if (debug_level & scfg_debug_read)
        traced_read(item, buf);
    else
        scfg_value_snapshot(item, buf);
    return SCFG_OK;
}

} // namespace

extern "C" uint32_t scfg_read(uint32_t, const char *scfg_id, int32_t len, void *buf)
{
    return read_by_key("scfg_read", scfg_id, len, buf);
}

extern "C" uint32_t ax_scfg_read(uint16_t, const char *scfg_id, int32_t len, void *buf)
{
    return read_by_key("ax_scfg_read", scfg_id, len, buf);
}

extern "C" uint32_t ax_device_config_tlv_get(uint16_t, ax_device_config_tlv_t *tlv)
{
    if (!tlv || tlv->type >= scfg_item_count)
        return SCFG_PARAM;
    const cfg_item *item = &ax_cfg_id[tlv->type];
    if (!item->value)
        return SCFG_ERROR;
    scfg_value_snapshot(item, tlv->value);
    tlv->len = item->length;
    return SCFG_OK;
}
