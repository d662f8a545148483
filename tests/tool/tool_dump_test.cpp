// SPDX-License-Identifier: GPL-2.0-only
// dump and list: every item's line, the catalogue, and a dump given back as the
// configuration file.
#include <gtest/gtest.h>

#include "core/registry/cfg_item.h"

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::fixture_dtb;
using test_support::tool_result;
using lines = std::vector<std::string>;

class ToolDump : public test_support::tool_test {};

lines fields_of(const std::string &line)
{
    lines fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

std::string padded(const std::string &text, size_t width)
{
    return text + std::string(width - text.size(), ' ');
}

TEST_F(ToolDump, ListShowsTheCatalogueWithDefaults)
{
    // The file's value does not show: the list gives the compiled-in defaults.
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    const tool_result r = run({"scfg_file=board.txt", "list"});
    EXPECT_EQ(r.status, 0);
    const lines out = r.out_lines();
    ASSERT_EQ(out.size(), 581u);
    EXPECT_EQ(out[0], "0\tAPI_VERSION\tCHAR-ARRAY\t2\t0\t{0x1,0x7}");
    EXPECT_EQ(out[1], "1\tBATTERY_BACKUP\tINT\t4\t2\t0x00000001");
    EXPECT_EQ(out[4], "4\tDATAPATH_MODE\tCHAR\t1\t14\t0x01");
    EXPECT_EQ(out[580], "580\tXGPN_ACTP_TOZ\tINT\t4\t3196\t0x00013880");
    for (const lines &f : {fields_of(out[lookup_config_item_by_id("PASSWD") - ax_cfg_id]),
                           fields_of(out[lookup_config_item_by_id("OMCI_PSK") - ax_cfg_id])})
        EXPECT_EQ(f[5], "<hidden>") << f[1]; // a built-in secret is not shown
    uint32_t position = 0;
    for (size_t id = 0; id < out.size(); ++id) {
        const lines f = fields_of(out[id]);
        ASSERT_EQ(f.size(), 6u) << out[id];
        EXPECT_EQ(f[0], std::to_string(id));
        EXPECT_EQ(f[4], std::to_string(position)) << out[id];
        position += std::stoul(f[3]);
        if (id > 0) {
            EXPECT_LT(fields_of(out[id - 1])[1], f[1]); // names in ascending order
        }
    }
    EXPECT_EQ(position, 3200u);
    EXPECT_NE(r.out.find("\tETH_INTF0_NAME\tSTRING\t16\t"), std::string::npos);
    EXPECT_NE(r.out.find("\tFLOODING_DOMAIN_1\tINT-ARRAY\t32\t227\t"), std::string::npos);
    EXPECT_NE(r.out.find("\tMAC_ADDRESS\tMAC\t6\t"), std::string::npos);
}

TEST_F(ToolDump, DumpPrintsTheRewriteLineOfEveryItemInIdOrder)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 7;\nSTRING CFG_ID_ETH_INTF0_NAME = wan0;\n");
    const tool_result r = run({"scfg_file=board.txt", "dump"});
    EXPECT_EQ(r.status, 0);
    const lines out = r.out_lines();
    ASSERT_EQ(out.size(), 581u);
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(out[4], padded("CHAR", 15) + " CFG_ID_" + padded("DATAPATH_MODE", 60) + " = 0x07;");
    EXPECT_EQ(out[0],
              padded("CHAR-ARRAY", 15) + " CFG_ID_" + padded("API_VERSION", 60) + " = {0x1,0x7};");
    EXPECT_EQ(out[12].substr(86), "wan0;");

    const lines list = run({"list"}).out_lines();
    ASSERT_EQ(list.size(), 581u);
    for (size_t id = 0; id < out.size(); ++id) {
        const lines f = fields_of(list[id]);
        EXPECT_EQ(out[id].substr(0, 16), padded(f[2], 15) + " ") << out[id];
        EXPECT_EQ(out[id].substr(16, 70), "CFG_ID_" + padded(f[1], 60) + " = ") << out[id];
        EXPECT_EQ(out[id].back(), ';') << out[id];
    }
}

// A dump is a complete configuration file: loaded again, it gives the same values,
// so its own dump is the same text.  The fixture's texts need quotes, keep braces,
// blanks, control and high bytes, or fill their item without a NUL.
TEST_F(ToolDump, DumpGivenBackAsTheFileReproducesEveryValue)
{
    const std::string dtb = fixture_dtb("tool_round_trip");
    const tool_result first = run({"scfg_file=none.txt", "--dtb", dtb, "dump"});
    ASSERT_EQ(first.status, 0) << first.err;
    const tool_result defaults = run({"scfg_file=none.txt", "dump"});
    ASSERT_NE(first.out, defaults.out);

    put("dump.txt", first.out);
    // It holds the secrets: only its owner may read it.
    std::filesystem::permissions(path("dump.txt"), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write);
    const tool_result check = run({"scfg_file=dump.txt", "check", "dump.txt"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
    const tool_result again = run({"scfg_file=dump.txt", "dump"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);

    // get shows control bytes escaped, on a terminal or not, such a text between
    // double quotes; a Latin-1 byte stays.
    const struct {
        const char *key;
        std::string text;
    } values[] = {
        {"ETH_INTF2_NAME", "eth 9"},
        {"ETH_INTF3_NAME", "ABCDEFGHIJKLMNOP"},
        {"ETH_INTF4_NAME", "\"{x}\\x09z\\x80\xff\""},
        {"ETH_INTF5_NAME", "  lead"},
        {"ETH_INTF6_NAME", "\"v\\x0bt\\x0ca=b\\x0dc\""},
        {"MODEL_NAME", "] and {"},
        {"PON_VENDOR_ID", "ABCD"},
        {"MAC_ADDRESS", "a0:b1:c2:01:7f:80"},
        {"NI0_DRV_INIT", "{0xFFFFFFFF,0x1,0x0}"},
        {"BATTERY_BACKUP", "0xdeadbeef"},
    };
    for (const auto &v : values) {
        const tool_result r = run({"scfg_file=dump.txt", "get", v.key});
        EXPECT_EQ(r.out, v.text + "\n") << v.key;
    }
}

TEST_F(ToolDump, DumpLeavesOutTextsThatNoLineCanHold)
{
    const tool_result r =
        run({"scfg_file=none.txt", "--dtb", fixture_dtb("tool_unwritable"), "dump"});
    EXPECT_EQ(r.status, 1);
    const lines out = r.out_lines();
    EXPECT_EQ(out.size(), 578u);
    for (const char *name : {"ETH_INTF1_NAME", "MODEL_NAME", "ETH_INTF2_NAME"}) {
        EXPECT_EQ(r.out.find(std::string("CFG_ID_") + name + " "), std::string::npos) << name;
        EXPECT_NE(r.err.find(std::string("vuzarad: CFG_ID_") + name + " holds a text"),
                  std::string::npos)
            << name << r.err;
    }
    EXPECT_NE(r.out.find(" = okay;\n"), std::string::npos);

    // What is left is still a file that applies completely.
    put("dump.txt", r.out);
    std::filesystem::permissions(path("dump.txt"), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write);
    const tool_result check = run({"check", "dump.txt"});
    EXPECT_EQ(check.status, 0) << check.out;
}

// --tree: every item the device tree sets, also one the file does not name and one
// the file sets too; none without a tree.
TEST_F(ToolDump, DumpTreeListsWhatTheDeviceTreeSets)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\nCHAR CFG_ID_WAN_PORT_ID = 2;\n");
    const std::string dtb = test_support::fixture_dtb("startup_overrides");
    const tool_result r = run({"-f", "board.txt", "--dtb", dtb, "dump", "--tree"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out_lines(),
              (std::vector<std::string>{
                  "INT             CFG_ID_BATTERY_BACKUP" + std::string(46, ' ') + " = 0x00000012;",
                  "CHAR            CFG_ID_DATAPATH_MODE" + std::string(47, ' ') + " = 0x0a;",
                  "MAC             CFG_ID_MAC_ADDRESS" + std::string(49, ' ') +
                      " = 00:11:22:33:44:55;"}));
    const tool_result json = run({"-f", "board.txt", "--dtb", dtb, "dump", "--tree", "--json"});
    EXPECT_EQ(json.out_lines().size(), 5u) << json.out;
    const tool_result none = run({"-f", "board.txt", "dump", "--tree"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("--dtb FILE"), std::string::npos) << none.err;
}

} // namespace
