// SPDX-License-Identifier: GPL-2.0-only
#include "host/module_state.h"

#include <cstring>

#include "core/access/module_globals.h"
#include "core/registry/catalogue.h"

namespace {
// Copies the default pool over the live values, clears each item's value pointer and points
// scfg_file at a static array that outlives the call.
char default_scfg_file[] = SCFG_DEFAULT_FILE;
} // namespace

void host_module::unload_state()
{
    std::memcpy(scfg_values_mem.bytes, catalogue::default_pool.bytes,
                sizeof(scfg_values_mem.bytes));
    for (cfg_item &item : ax_cfg_id)
        item.value = nullptr;
    scfg_file = default_scfg_file;
    debug_level = 0;
}
