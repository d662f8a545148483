// The item table and the value pool, built from the catalogue when the module is
// compiled: nothing here runs at load time.
#include "registry/catalogue.h"

namespace {

constexpr scfg_pool build_pool()
{
    scfg_pool pool{};
    uint32_t at = 0;
    for (const catalogue::row &r : catalogue::rows) {
        for (uint32_t i = 0; i < r.length; ++i)
            pool.bytes[at + i] = r.value.fills ? r.value.fill
                                 : i < r.value.count ? r.value.bytes[i]
                                                     : 0;
        at += r.length;
    }
    return pool;
}

} // namespace

// Both are constant-initialised: the defaults need no code at load time.
constinit cfg_item ax_cfg_id[scfg_item_count] = {
#define ITEM(type, name, length, value)                                                    \
    {#name, nullptr, catalogue::parser_of(catalogue::value_type::type), length},
#include "registry/catalogue.def"
#undef ITEM
};

constinit scfg_pool scfg_values_mem = build_pool();
