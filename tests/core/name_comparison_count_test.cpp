// SPDX-License-Identifier: GPL-2.0-only
// A name look-up compares the key with at most one name: the index leads a name to
// one slot, and the look-up compares only when that slot holds a name of the key's
// length.  Checked on the index that key resolution probes, for every name and for
// near misses around each: a name's one candidate is its own record, and whatever
// the look-up gives is that one candidate or none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/registry/cfg_item.h"
#include "core/registry/name_index.h"

namespace {

// The record the look-up compares the name with, or none (no comparison).
const cfg_item *compared_record(const std::string &name)
{
    if (name.size() < name_index::min_length || name.size() > name_index::max_length)
        return nullptr;
    const uint16_t slot =
        name_index::probe(scfg_name_index, name.c_str(), static_cast<uint32_t>(name.size()));
    if (slot >> name_index::id_bits != name.size())
        return nullptr;
    return &ax_cfg_id[slot & name_index::id_mask];
}

TEST(NameComparisons, AtMostOneForEveryNameAndEveryNearMiss)
{
    std::vector<std::string> misses = {"", "A", "AAAA", "ZZZZ", "~", "\x7f", "\xff"};
    for (const cfg_item &item : ax_cfg_id) {
        const std::string name = item.name;
        // Every name is compared once, with its own record.
        ASSERT_EQ(compared_record(name), &item) << name;
        ASSERT_EQ(lookup_config_item_by_id(name.c_str()), &item) << name;

        std::string changed = name;
        ++changed.back();
        for (const std::string &miss : {name + "_", name.substr(0, name.size() - 1), changed})
            misses.push_back(miss);
    }
    for (const std::string &miss : misses) {
        const cfg_item *found = lookup_config_item_by_id(miss.c_str());
        EXPECT_TRUE(found == nullptr || found == compared_record(miss)) << miss;
    }
}

} // namespace
