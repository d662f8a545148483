/*
 * Restores the value pool from a compile-time image and unbinds each item, so scfg_bind_values
 * must run again before reads; file path and debug level are reset too.
 */
#include "platform/host/module_state.h"

#include <cstring>

#include "access/module_globals.h"
#include "registry/catalogue.h"

namespace {
constexpr scfg_pool pristine_pool = catalogue::build_pool();
char default_scfg_file[] = "/config/scfg.txt";
} // namespace

void host_module::unload_state()
{
    std::memcpy(scfg_values_mem.bytes, pristine_pool.bytes, sizeof(pristine_pool.bytes));
    for (cfg_item &item : ax_cfg_id)
        item.value = nullptr;
    scfg_file = default_scfg_file;
    debug_level = 0;
}
