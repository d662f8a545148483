// SPDX-License-Identifier: GPL-2.0-only
// The exported writes, telling also whether the configuration file took the value.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/registry/cfg_item.h"
#include "vuzarad/scfg.h"

struct write_outcome {
    uint32_t status;      // what the exported operation gives
    const cfg_item *item; // the item written, when the value was stored
    // Null when the value is in the file (or was not stored); otherwise it is kept
    // in memory only, and this says why: the words of the warning that follow the
    // file's path ("cannot be rewritten") when `about_file`, else a reason of its own.
    const char *kept_in_memory;
    bool about_file = false;
    // Why the file did not take it: the system's negative error number, or
    // scfg_no_reason when the words say it all.
    file_status reason = scfg_no_reason;
};

// scfg_write and ax_device_config_tlv_set, with their messages and statuses;
// `call` is the operation that the messages name.
[[nodiscard]] write_outcome scfg_write_telling(const char *scfg_id, int32_t len, const void *buf,
                                               const char *call = "scfg_write");
[[nodiscard]] write_outcome tlv_set_telling(const ax_device_config_tlv_t *tlv);

// One write of a batch: the arguments of scfg_write.
struct write_request {
    const char *scfg_id;
    int32_t len;
    const void *buf;
};

// Each of the `count` writes as scfg_write_telling makes it, its outcome in
// outcomes[i], except that the file is rewritten once, for all the values stored,
// after the last: it takes all of them or none.
void scfg_write_all_telling(const write_request *requests, uint32_t count,
                            write_outcome *outcomes, const char *call = "scfg_write");
