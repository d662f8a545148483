// SPDX-License-Identifier: GPL-2.0-only
// The live view of the store (the board shows it in debugfs): the tool's dump of the
// same state, line for line, except that secrets show "<hidden>".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/access/config_view.h"
#include "core/access/update.h"
#include "tests/support/started_store.h"
#include "tests/support/tool_run.h"

namespace {

using test_support::run_tool;
using test_support::tool_result;

class ConfigView : public test_support::started_store {
protected:
    std::vector<std::string> view_lines()
    {
        std::vector<std::string> lines;
        char line[SCFG_VIEW_LINE_SIZE];
        for (uint32_t id = 0;; ++id) {
            const uint32_t length = scfg_view_line(id, line);
            if (length == 0)
                break;
            lines.emplace_back(line, length - 1); // without the newline
            EXPECT_EQ(line[length - 1], '\n');
        }
        return lines;
    }
};

std::string line_of(const char *keyword, const char *name, const std::string &value)
{
    std::string line = std::string(keyword) + std::string(16 - std::string(keyword).size(), ' ');
    line += "CFG_ID_" + std::string(name);
    line += std::string(60 - std::string(name).size(), ' ');
    return line + " = " + value + ";";
}

TEST_F(ConfigView, IsTheDumpWithSecretsHidden)
{
    start("CHAR-ARRAY CFG_ID_PASSWD = 0x41,0x42;\n"
          "CHAR-ARRAY CFG_ID_OMCI_PSK = 0x5a,0x5b;\n"
          "STRING CFG_ID_ETH_INTF0_NAME = \"lan 0\";\n"
          "CHAR CFG_ID_DATAPATH_MODE = 7;\n");
    const tool_result dump = run_tool(dir_.path(), {"scfg_file=" + path_, "dump"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::vector<std::string> want = dump.out_lines();
    const std::vector<std::string> got = view_lines();
    ASSERT_EQ(got.size(), 581u);
    ASSERT_EQ(want.size(), 581u);

    const std::string hidden_passwd = line_of("CHAR-ARRAY", "PASSWD", "<hidden>");
    const std::string hidden_psk = line_of("CHAR-ARRAY", "OMCI_PSK", "<hidden>");
    for (size_t id = 0; id < got.size(); ++id) {
        SCOPED_TRACE(want[id]);
        if (id == CFG_ID_PASSWD)
            EXPECT_EQ(got[id], hidden_passwd);
        else if (id == CFG_ID_OMCI_PSK)
            EXPECT_EQ(got[id], hidden_psk);
        else
            EXPECT_EQ(got[id], want[id]);
    }
    // The scenario reached both: the dump shows what the view hides.
    EXPECT_NE(want[CFG_ID_PASSWD].find("{0x41,0x42,0x0,"), std::string::npos);
    EXPECT_NE(want[CFG_ID_OMCI_PSK].find("{0x5A,0x5B,0x0,"), std::string::npos);
    EXPECT_EQ(got[CFG_ID_DATAPATH_MODE], test_support::datapath_line);
    EXPECT_EQ(got[CFG_ID_ETH_INTF0_NAME], line_of("STRING", "ETH_INTF0_NAME", "\"lan 0\""));
}

TEST_F(ConfigView, ShowsTheValuesHeldNow)
{
    start(nullptr);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(view_lines()[CFG_ID_DATAPATH_MODE], test_support::datapath_line);

    // Only a device tree can give a text that no file line holds; the view says so
    // in a comment, so that it still reads as a configuration file.
    const char name[16] = "a;b";
    (void)scfg_update_by_item(&ax_cfg_id[CFG_ID_ETH_INTF0_NAME], name);
    EXPECT_EQ(view_lines()[CFG_ID_ETH_INTF0_NAME],
              "# CFG_ID_ETH_INTF0_NAME holds a text that a configuration file cannot hold");
}

} // namespace
