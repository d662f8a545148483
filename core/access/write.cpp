// SPDX-License-Identifier: GPL-2.0-only
// The exported writes: the value is stored at once and then persisted in the
// configuration file under g_scfg_mutex, so that it is applied again at the next
// start.
#include "core/access/write.h"

#include "core/access/call_refused.h"
#include "core/access/module_globals.h"
#include "core/access/update.h"
#include "core/codec/codec.h"
#include "core/file/item_line.h"
#include "core/file/rewrite.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_block.h"
#include "core/seam/kernel_lib.h"
#include "core/seam/world_hold.h"
#include "vuzarad/scfg.h"

namespace {

// Holds a mutex of the OS abstraction layer for one scope.
class mutex_hold {
public:
    explicit mutex_hold(ax_mutex_t mutex) : mutex_(mutex) { ax_mutex_lock(mutex_); }
    mutex_hold(const mutex_hold &) = delete;
    mutex_hold &operator=(const mutex_hold &) = delete;
    ~mutex_hold() { ax_mutex_unlock(mutex_); }

private:
    ax_mutex_t mutex_;
};

} // namespace

write_outcome scfg_store_value(const char *scfg_id, int32_t len, const void *buf, const char *call)
{
    const cfg_item *item = scfg_id && buf && len != 0 ? lookup_config_item_by_id(scfg_id) : nullptr;
    // A length below the item's would make the store read past the caller's bytes.
    const bool short_area = item && static_cast<uint32_t>(len) < item->length;
    if (!scfg_id || !buf || len == 0 || short_area) {
        scfg_log_call_refused(call, "scfg", scfg_id, buf, len, short_area);
        return write_outcome::refused(SCFG_PARAM);
    }
    if (!item)
        return write_outcome::refused(SCFG_PARAM);
    // A text the configuration file cannot hold would make the file unloadable.
    if (item->parser == parse_string &&
        !string_value_is_writable(static_cast<const uint8_t *>(buf), item->length))
        return write_outcome::refused(SCFG_PARAM);

    (void)scfg_update_by_item(item, buf);
    return write_outcome::saved(item);
}

bool scfg_warn_without_mutex(const cfg_item *item)
{
    if (g_scfg_mutex)
        return false;
    scfg_log(SCFG_LOG_WARNING, "ax-scfg: no scfg_mutex; CFG_ID_%s is kept in memory only\n",
             item->name);
    return true;
}

file_outcome scfg_persist_values(const cfg_item *const *items, uint32_t count)
{
    const mutex_hold hold(g_scfg_mutex);
    // The caller's credentials and root do not decide which file is written.
    const world_hold world;
    return write_scfg_items(scfg_file, items, count);
}

write_outcome scfg_write_telling(const char *scfg_id, int32_t len, const void *buf,
                                 const char *call)
{
    scfg_might_sleep();
    const write_outcome stored = scfg_store_value(scfg_id, len, buf, call);
    if (stored.status != SCFG_OK)
        return stored;
    const cfg_item *const item = stored.item;
    if (scfg_warn_without_mutex(item))
        return write_outcome::not_persisted(item, "there is no scfg_mutex");
    const file_outcome written = scfg_persist_values(&item, 1);
    return written.ok() ? stored : write_outcome::file_failed(item, written);
}

write_outcome tlv_set_telling(const ax_device_config_tlv_t *tlv)
{
    scfg_might_sleep();
    if (!tlv || tlv->type >= scfg_item_count)
        return write_outcome::refused(SCFG_PARAM);
    return scfg_write_telling(ax_cfg_id[tlv->type].name, static_cast<int32_t>(tlv->len), tlv->value,
                              "ax_device_config_tlv_set");
}

extern "C" uint32_t scfg_write(uint32_t, const char *scfg_id, int32_t len, const void *buf)
{
    return scfg_write_telling(scfg_id, len, buf).status;
}

extern "C" uint32_t ax_scfg_write(uint16_t, const char *scfg_id, int32_t len, const void *buf)
{
    return scfg_write_telling(scfg_id, len, buf, "ax_scfg_write").status;
}

extern "C" uint32_t ax_device_config_tlv_set(uint16_t, const ax_device_config_tlv_t *tlv)
{
    return tlv_set_telling(tlv).status;
}
