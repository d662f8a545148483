// The trace line of one item: "<tag>: CFG_ID_<name> = <value> ", without a level.
#include "codec/codec.h"
#include "platform/kernel_api.h"
#include "platform/kernel_lib.h"

namespace {

// The trace shows the records it is given, which are often copies of a table row
// (a snapshot of the value): a secret is recognised by the row itself or by the
// table row of the same name.
bool holds_secret(const cfg_item *item)
{
    if (scfg_item_is_secret(item))
        return true;
    if (!item->name)
        return false;
    const auto *row = static_cast<const cfg_item *>(
        bsearch(item->name, ax_cfg_id, scfg_item_count, sizeof(cfg_item), compare_by_name));
    return row && scfg_item_is_secret(row);
}

} // namespace

void cfg_item_printf(const char *tag, const cfg_item *item)
{
    // Secrets (the password and the pre-shared key) never reach the log.
    if (holds_secret(item)) {
        scfg_log(SCFG_LOG_DEFAULT, "%s: CFG_ID_%s = %s \n", tag, item->name, "<hidden>");
        return;
    }
    char text[512];
    // A record whose type has no formatter (none in the catalogue) shows an empty
    // value, after cfg_item_sprintf's own error message.
    const char *shown = cfg_item_sprintf(text, sizeof(text), item);
    scfg_log(SCFG_LOG_DEFAULT, "%s: CFG_ID_%s = %s \n", tag, item->name, shown ? shown : "");
}
