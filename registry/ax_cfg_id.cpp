// The item table and the value pool, built from the catalogue when the module is
// compiled: nothing here runs at load time.
#include "registry/catalogue.h"

// Both are constant-initialised: the defaults need no code at load time.
constinit cfg_item ax_cfg_id[scfg_item_count] = {
#define ITEM(type, name, length, value)                                                            \
    {#name, nullptr, catalogue::parser_of(catalogue::value_type::type), length},
#include "registry/catalogue.def"
#undef ITEM
};

constinit scfg_pool scfg_values_mem = catalogue::build_pool();
