// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/item_globs.h"

#include <fnmatch.h>

#include "core/registry/cfg_item.h"

bool is_glob(const std::string &key)
{
    return key.find_first_of("*?[") != std::string::npos;
}

std::vector<key_asked> expand_item_globs(const std::vector<std::string> &keys, bool *globbed,
                                         std::vector<std::string> *unmatched)
{
    std::vector<key_asked> names;
    for (const std::string &key : keys) {
        if (!is_glob(key)) {
            names.push_back({key, false});
            continue;
        }
        *globbed = true;
        const bool prefixed = key.rfind(scfg_id_prefix, 0) == 0;
        bool matched = false;
        for (const cfg_item &row : ax_cfg_id) {
            const std::string name = (prefixed ? std::string(scfg_id_prefix) : "") + row.name;
            if (fnmatch(key.c_str(), name.c_str(), 0) == 0) {
                names.push_back({row.name, true});
                matched = true;
            }
        }
        if (!matched)
            unmatched->push_back("no item name matches '" + key + "'");
    }
    return names;
}
