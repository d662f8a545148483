// SPDX-License-Identifier: GPL-2.0-only
// The exported writes, telling also whether the configuration file took the value.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/registry/cfg_item.h"
#include "vuzarad/scfg.h"

struct write_outcome {
    // Refused: nothing was stored.
    static write_outcome refused(uint32_t status)
    {
        return {status, nullptr, file_outcome::done(), false};
    }
    // Stored, and in the file.
    static write_outcome saved(const cfg_item *item)
    {
        return {SCFG_OK, item, file_outcome::done(), false};
    }
    // Stored, but the file did not take it: why, in the file's words.
    static write_outcome file_failed(const cfg_item *item, const file_outcome &why)
    {
        return {SCFG_OK, item, why, true};
    }
    // Stored, and kept in memory only for a reason of the store's own.
    static write_outcome not_persisted(const cfg_item *item, const char *words)
    {
        return {SCFG_OK, item, file_outcome::failed(words), false};
    }

    uint32_t status;      // what the exported operation gives
    const cfg_item *item; // the item written, when the value was stored
    // Done when the value is in the file (or was not stored); otherwise the words
    // and the reason it is kept in memory only.
    file_outcome file = file_outcome::done();
    // Whether the words follow the file's path ("cannot be rewritten").
    bool about_file = false;
};

// scfg_write and ax_device_config_tlv_set, with their messages and statuses;
// `call` is the operation that the messages name.
[[nodiscard]] write_outcome scfg_write_telling(const char *scfg_id, int32_t len, const void *buf,
                                               const char *call = "scfg_write");
[[nodiscard]] write_outcome tlv_set_telling(const ax_device_config_tlv_t *tlv);

// The parts of a write, for the batch of the tool's (tool_only/write_batch.h).
// The checks of a write and the store of its value, the file not yet rewritten.
[[nodiscard]] write_outcome scfg_store_value(const char *scfg_id, int32_t len, const void *buf,
                                             const char *call);
// Without g_scfg_mutex rewrites could overlap: a warning that the item is kept in
// memory only, and true.
[[nodiscard]] bool scfg_warn_without_mutex(const cfg_item *item);
// The stored values of the items put into the file in one commit, under
// g_scfg_mutex.
[[nodiscard]] file_outcome scfg_persist_values(const cfg_item *const *items, uint32_t count);
