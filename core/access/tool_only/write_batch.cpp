// SPDX-License-Identifier: GPL-2.0-only
#include "core/access/tool_only/write_batch.h"

#include "core/seam/kernel_api.h"
#include "core/seam/kernel_block.h"

void scfg_write_all_telling(const write_request *requests, uint32_t count, write_outcome *outcomes,
                            const char *call)
{
    scfg_might_sleep();
    kernel_block block(scfg_kmalloc(count * sizeof(const cfg_item *) + 1));
    // The items whose values were stored, for the one rewrite.
    const cfg_item **const items = static_cast<const cfg_item **>(static_cast<void *>(block.get()));
    uint32_t stored = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const write_request &request = requests[i];
        outcomes[i] = scfg_store_value(request.scfg_id, request.len, request.buf, call);
        if (outcomes[i].status != SCFG_OK)
            continue;
        const cfg_item *const item = outcomes[i].item;
        if (scfg_warn_without_mutex(item))
            outcomes[i] = write_outcome::not_persisted(item, "there is no scfg_mutex");
        else if (items)
            items[stored++] = item;
        else if (const file_outcome alone = scfg_persist_values(&item, 1); !alone.ok())
            outcomes[i] = write_outcome::file_failed(item, alone); // no room for the list
    }
    if (stored == 0)
        return;
    const file_outcome written = scfg_persist_values(items, stored);
    for (uint32_t i = 0; !written.ok() && i < count; ++i)
        if (outcomes[i].status == SCFG_OK && outcomes[i].file.ok())
            outcomes[i] = write_outcome::file_failed(outcomes[i].item, written);
}
