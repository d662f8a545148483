// SPDX-License-Identifier: GPL-2.0-only
// A name look-up goes straight to its record and does not walk the table.  Shown
// with decoys: the first and the last record are given the name looked up, so a
// scan from either end finds a decoy first, while a search that probes only the
// records it needs (a binary search, a hash index) never reaches either end for a
// name between them.
#include <gtest/gtest.h>

#include <string>

#include "core/registry/cfg_item.h"

namespace {

// Gives the first and the last record a name, and their own names back at the end.
class decoys {
public:
    decoys() : first_(ax_cfg_id[0].name), last_(ax_cfg_id[scfg_item_count - 1].name) {}
    decoys(const decoys &) = delete;
    decoys &operator=(const decoys &) = delete;
    ~decoys()
    {
        ax_cfg_id[0].name = first_;
        ax_cfg_id[scfg_item_count - 1].name = last_;
    }
    void name(const char *name)
    {
        ax_cfg_id[0].name = name;
        ax_cfg_id[scfg_item_count - 1].name = name;
    }

private:
    const char *first_;
    const char *last_;
};

TEST(NameLookup, FindsItsRecordWithoutWalkingTheTable)
{
    decoys ends;
    // A binary search reaches the first record only for the first two names, and the
    // last only for the last two.
    for (uint32_t id = 2; id + 2 < scfg_item_count; ++id) {
        const std::string name = ax_cfg_id[id].name;
        ends.name(ax_cfg_id[id].name);
        ASSERT_EQ(lookup_config_item_by_id(name.c_str()), &ax_cfg_id[id]) << name;
        ASSERT_EQ(lookup_config_item_by_id(("CFG_ID_" + name).c_str()), &ax_cfg_id[id]) << name;
    }
}

} // namespace
