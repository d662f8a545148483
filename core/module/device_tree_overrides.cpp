// SPDX-License-Identifier: GPL-2.0-only
#include "core/module/device_tree_overrides.h"

#ifdef VUZARAD_NO_DEVICE_TREE

// A kernel without device-tree support (x86) has no node to read, and its OF
// look-ups are inline stubs, no functions to call: start-up applies no overrides.
void scfg_apply_device_tree()
{
}

#else

#include "core/access/shown_key.h"
#include "core/access/update.h"
#include "core/registry/text.h"
#include "core/seam/device_node_ref.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"
#include "vuzarad/scfg.h"

namespace {

bool holds_nul(const char *value, int length)
{
    for (int i = 0; i < length; ++i)
        if (value[i] == '\0')
            return true;
    return false;
}

void apply_property(const property *prop)
{
    const char *name = scfg_of_property_name(prop);
    const int length = scfg_of_property_length(prop);
    // "name" is the node's own name, which the kernel adds to every node; a value
    // shorter than two bytes is empty.
    if (scfg_text::compare_names(name, "name") == 0 || length < 2)
        return;

    const auto *value = static_cast<const char *>(scfg_of_property_value(prop));
    // The value is used as text up to its first NUL.  Without a NUL inside the
    // property (a number cell, say) it is no text at all, and reading on would leave
    // the property.
    if (!holds_nul(value, length)) {
        scfg_log(SCFG_LOG_WARNING, "ax-scfg: value of %s parse failed\n", show_key(name).text);
        return;
    }
    (void)scfg_update(name, value);
}

} // namespace

void scfg_apply_device_tree()
{
    device_node_ref root(of_find_node_opts_by_path("/ax-scfg", nullptr));
    if (!root || of_device_is_compatible(root.get(), "velmora,ax-scfg") <= 0)
        return;

    // The search drops the reference of the node it starts from.
    device_node_ref options(of_find_node_by_name(root.release(), "options"));
    if (!options)
        return;

    for (const property *prop = scfg_of_first_property(options.get()); prop;
         prop = scfg_of_next_property(prop))
        apply_property(prop);
}

#endif
