// SPDX-License-Identifier: GPL-2.0-only
// Taking items' lines out of the file: every line start-up applies to them, and
// every other byte kept; a failed call leaves the file as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/file/tool_only/item_removal.h"
#include "host/faults.h"
#include "tests/support/started_store.h"

namespace {

using namespace std::string_literals;

struct removal_case {
    std::string before;
    std::string after;
};

void PrintTo(const removal_case &c, std::ostream *os)
{
    *os << testing::PrintToString(c.before);
}

class ItemRemoval : public test_support::started_store,
                    public ::testing::WithParamInterface<removal_case> {
protected:
    file_outcome remove_datapath_mode_and_model_name()
    {
        const cfg_item *items[] = {lookup_config_item_by_id("DATAPATH_MODE"),
                                   lookup_config_item_by_id("MODEL_NAME")};
        return remove_item_lines(path_.c_str(), items, 2);
    }
};

TEST_P(ItemRemoval, TakesOutEveryLineThatSetsThem)
{
    const removal_case &c = GetParam();
    start(c.before);
    EXPECT_TRUE(remove_datapath_mode_and_model_name().ok());
    EXPECT_EQ(file(), c.after);
}

const std::string battery = "INT CFG_ID_BATTERY_BACKUP = 0x2;";

INSTANTIATE_TEST_SUITE_P(
    Files, ItemRemoval,
    ::testing::Values(
        removal_case{"", ""}, removal_case{battery + "\n", battery + "\n"},
        // Every name start-up resolves to the item: prefixed, bare, by id.
        removal_case{"CHAR CFG_ID_DATAPATH_MODE = 3;\n" + battery +
                         "\nCHAR DATAPATH_MODE = 4;\n"
                         "CHAR 4 = 5;\nSTRING CFG_ID_MODEL_NAME = x; # note\n",
                     battery + "\n"},
        // Line ends of every kind, and the last line without one.
        removal_case{"# a\r\nCHAR CFG_ID_DATAPATH_MODE = 3;\r\n" + battery + "\r\n",
                     "# a\r\n" + battery + "\r\n"},
        removal_case{battery + "\nCHAR CFG_ID_DATAPATH_MODE = 3;", battery + "\n"},
        removal_case{battery + "\0CHAR CFG_ID_DATAPATH_MODE = 3;\n"s, battery + "\0"s},
        // A refused line stays, as does what only looks like the item.
        removal_case{
            "no statement\nCHAR CFG_ID_DATAPATH_MODE = 3;\n# CHAR CFG_ID_DATAPATH_MODE = 3;\n",
            "no statement\n# CHAR CFG_ID_DATAPATH_MODE = 3;\n"}));

using ItemRemovalFile = test_support::started_store;

TEST_F(ItemRemovalFile, NoFileIsNothingToRemove)
{
    start(nullptr);
    const cfg_item *item = lookup_config_item_by_id("DATAPATH_MODE");
    EXPECT_TRUE(remove_item_lines(path_.c_str(), &item, 1).ok());
    EXPECT_FALSE(std::filesystem::exists(path_));
}

// Each file call that the removal makes, failed in turn: the file is as it was,
// and the reason is given, the system's as a write gives it.
TEST_F(ItemRemovalFile, AFailedCallLeavesTheFileAsItWas)
{
    const std::string before = "CHAR CFG_ID_DATAPATH_MODE = 3;\n" + battery + "\n";
    const cfg_item *item = lookup_config_item_by_id("DATAPATH_MODE");
    for (const host_faults::call c :
         {host_faults::call::resolve, host_faults::call::open, host_faults::call::read,
          host_faults::call::write, host_faults::call::sync, host_faults::call::rename,
          host_faults::call::allocation}) {
        start(before);
        host_faults::fail_nth(c, 1);
        const file_outcome removed = remove_item_lines(path_.c_str(), &item, 1);
        host_faults::reset();
        EXPECT_FALSE(removed.ok()) << static_cast<int>(c);
        if (c != host_faults::call::allocation) {
            EXPECT_EQ(removed.reason(), -EIO) << static_cast<int>(c);
        }
        EXPECT_EQ(file(), before) << static_cast<int>(c);
    }
}

} // namespace
