// SPDX-License-Identifier: GPL-2.0-only
// The item table and the value pool, built from the catalogue when the module is
// compiled: nothing here runs at load time.
#include "core/registry/catalogue.h"
#include "vuzarad/scfg.h"

// Both are constant-initialised: the defaults need no code at load time.
constinit cfg_item ax_cfg_id[scfg_item_count] = {
#define ITEM(type, name, length, value)                                                            \
    {#name, nullptr, catalogue::parser_of(catalogue::value_type::type), length},
#include "core/registry/catalogue.def"
#undef ITEM
};

constinit scfg_pool scfg_values_mem = catalogue::default_pool;

// The exported header gives drivers the item count and the room a value needs.
static_assert(SCFG_ITEM_COUNT == scfg_item_count, "the exported item count is the catalogue's");
static_assert(SCFG_MAX_ITEM_LEN == scfg_max_item_length &&
                  catalogue::longest_length() == scfg_max_item_length,
              "the exported longest value is the catalogue's longest item");

// The ids and lengths that drivers compile in (vuzarad/scfg_items.h) are the
// table's: an id is the row's position, a length the row's.
#define ITEM(type_, name_, length_, value_)                                                        \
    static_assert(CFG_ID_##name_ == catalogue::index_of(#name_) &&                                 \
                      CFG_LEN_##name_ == catalogue::rows[CFG_ID_##name_].length,                   \
                  #name_ ": the exported id or length differs from the item table");
#include "core/registry/catalogue.def"
#undef ITEM
static_assert(SCFG_ITEM_ID_END == scfg_item_count, "one exported id for every item");
