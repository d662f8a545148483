// A name look-up costs at most 10 comparisons.  Counted on the same bsearch that
// key resolution calls, with a comparator that counts and forwards to
// compare_by_name, for every name and for near misses around each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "registry/cfg_item.h"

namespace {

unsigned comparisons = 0;

int counting_compare(const void *key, const void *record)
{
    ++comparisons;
    return compare_by_name(key, record);
}

const cfg_item *counted_search(const std::string &name)
{
    comparisons = 0;
    return static_cast<const cfg_item *>(
        std::bsearch(name.c_str(), ax_cfg_id, scfg_item_count, sizeof(cfg_item), counting_compare));
}

TEST(NameComparisons, AtMostTenForEveryNameAndEveryNearMiss)
{
    std::vector<std::string> misses = {"", "A", "AAAA", "ZZZZ", "~", "\x7f", "\xff"};
    unsigned most = 0;
    for (const cfg_item &item : ax_cfg_id) {
        const std::string name = item.name;
        // The counted search is the look-up's own: it finds the same record.
        ASSERT_EQ(counted_search(name), &item) << name;
        ASSERT_EQ(lookup_config_item_by_id(name.c_str()), &item) << name;
        EXPECT_LE(comparisons, 10u) << name;
        most = std::max(most, comparisons);

        std::string changed = name;
        ++changed.back();
        for (const std::string &miss : {name + "_", name.substr(0, name.size() - 1), changed})
            misses.push_back(miss);
    }
    for (const std::string &miss : misses) {
        if (counted_search(miss) != nullptr)
            continue; // a near miss that is itself a name, counted above
        EXPECT_LE(comparisons, 10u) << miss;
        most = std::max(most, comparisons);
    }
    // 581 names: a binary search probes at most ceil(log2(582)) = 10 of them.
    EXPECT_EQ(most, 10u);
}

} // namespace
