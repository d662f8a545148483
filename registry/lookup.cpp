// Binding the table to the pool, and turning a key into an item.
#include "platform/kernel_api.h"
#include "platform/kernel_lib.h"
#include "registry/catalogue.h"
#include "registry/text.h"

void scfg_bind_values()
{
    uint8_t *at = scfg_values_mem.bytes;
    for (cfg_item &item : ax_cfg_id) {
        item.value = at;
        at += item.length;
    }
}

int compare_by_name(const void *key, const void *record)
{
    return scfg_text::compare_names(static_cast<const char *>(key),
                                    static_cast<const cfg_item *>(record)->name);
}

cfg_item *lookup_config_item_by_id(const char *key)
{
    // A key that is a decimal number is an item id and never a name.
    unsigned int id;
    if (kstrtouint(key, 10, &id) == 0)
        return id < scfg_item_count ? &ax_cfg_id[id] : nullptr;

    const char *name = key;
    if (scfg_text::begins_with(key, scfg_id_prefix))
        name += scfg_id_prefix_length;
    return static_cast<cfg_item *>(
        bsearch(name, ax_cfg_id, scfg_item_count, sizeof(cfg_item), compare_by_name));
}

// By name, so that a copy of a record (a snapshot of its value) is recognised too.
bool scfg_item_is_secret(const cfg_item *item)
{
    static_assert(catalogue::index_of("PASSWD") < scfg_item_count &&
                  catalogue::index_of("OMCI_PSK") < scfg_item_count);
    return item->name && (strcmp(item->name, "PASSWD") == 0 || strcmp(item->name, "OMCI_PSK") == 0);
}
