// SPDX-License-Identifier: GPL-2.0-only
// What scripts use: several keys and pairs at once, JSON, the difference from the
// defaults, one item described, the catalogue's header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;
using lines = std::vector<std::string>;

// Runs the tool as a script would and compares its standard output, standard error and exit
// status. Where a test needs a configuration file it writes board.txt in its directory and
// on_board names that file to the tool; what a set changes reaches a later get through it. Device
// tree fixtures are laid over the file where a second source of values is needed. Many expected
// texts are spelled out in full, so a changed column, prefix or item count shows up here.
class ToolScripting : public test_support::tool_test {
protected:
    tool_result on_board(std::vector<std::string> args)
    {
        // Goes in front, ahead of the options and the command; args is a copy, so the caller's
        // list is not changed.
        args.insert(args.begin(), "scfg_file=board.txt");
        return run(args);
    }
};

TEST_F(ToolScripting, GetOfSeveralKeysNamesEach)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\nSTRING CFG_ID_MODEL_NAME = \"a \\ b\";\n");
    EXPECT_EQ(on_board({"get", "DATAPATH_MODE"}).out, "0x03\n");
    // A key may be the prefixed name, the number or the bare name; the output uses the bare name,
    // in the order asked. BATTERY_BACKUP is not in board.txt, so item 1 shows its default.
    tool_result r = on_board({"get", "CFG_ID_DATAPATH_MODE", "1", "MODEL_NAME"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "DATAPATH_MODE=0x03\nBATTERY_BACKUP=0x00000001\nMODEL_NAME=a \\ b\n");
    // A key that names no item: its words, the others still printed, status 1.
    r = on_board({"get", "DATAPATH_MODE", "NOPE", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "DATAPATH_MODE=0x03\nBATTERY_BACKUP=0x00000001\n");
    EXPECT_EQ(r.err, "vuzarad: no item is named 'NOPE'\n");

    r = on_board({"get", "--json", "DATAPATH_MODE", "MODEL_NAME"});
    // Four backslashes here are two in the output, which is JSON for the one in the value. Unlike
    // the plain form, JSON keeps the name for a single key too.
    EXPECT_EQ(r.out, "{\"DATAPATH_MODE\": 3, \"MODEL_NAME\": \"a \\\\ b\"}\n");
    EXPECT_EQ(on_board({"get", "--json", "DATAPATH_MODE"}).out, "{\"DATAPATH_MODE\": 3}\n");
}

TEST_F(ToolScripting, SetOfSeveralPairsConvertsAllBeforeWriting)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    // One refused value writes none of them.
    tool_result r = on_board({"set", "OMCC_VERSION", "0xa1", "DATAPATH_MODE", "300"});
    // The valid OMCC_VERSION pair comes before the refused 300, so writing pair by pair would
    // leave its line in the file; the comparison of the whole file below would show that.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "5\n");
    EXPECT_EQ(r.err_lines().back(),
              "vuzarad: '300' is not a CHAR value for DATAPATH_MODE: it takes a number from 0 "
              "to 255 (decimal, 0x hexadecimal or 0 octal); nothing was written");
    EXPECT_EQ(contents("board.txt"), "CHAR CFG_ID_DATAPATH_MODE = 3;\n");

    // -x must be taken as a value although it begins like an option, and success prints one 0 for
    // each pair.
    r = on_board({"set", "OMCC_VERSION", "0xa1", "DATAPATH_MODE", "4", "MODEL_NAME", "-x"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0\n0\n0\n");
    EXPECT_EQ(on_board({"get", "OMCC_VERSION", "DATAPATH_MODE", "MODEL_NAME"}).out,
              "OMCC_VERSION=0xa1\nDATAPATH_MODE=0x04\nMODEL_NAME=-x\n");
}

// The items that the file and the tree changed, as file lines that give them back.
TEST_F(ToolScripting, DiffShowsWhatDiffersFromTheDefaults)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n"
                     "INT CFG_ID_BATTERY_BACKUP = 1;\n" // the default: no line
                     "STRING CFG_ID_ETH_INTF1_NAME = \"wan 1\";\n");
    const std::string pad(4, ' ');
    const tool_result r =
        on_board({"--dtb", test_support::fixture_dtb("startup_overrides"), "diff"});
    // Lines come in item order, not the file's: item 1 stands before item 4. The file gives item 1
    // its default, but the tree's 0x12 brings it into the output. Names are padded to 67 columns,
    // as 21 + 46 for CFG_ID_BATTERY_BACKUP and 20 + 47 for CFG_ID_DATAPATH_MODE.
    EXPECT_EQ(r.status, 1) << r.err;
    // The tree: DATAPATH_MODE 0xa over the file, MAC_ADDRESS, and item 1 to 0x12.
    EXPECT_EQ(
        r.out_lines(),
        (lines{
            "INT             CFG_ID_BATTERY_BACKUP" + std::string(46, ' ') + " = 0x00000012;",
            "CHAR            CFG_ID_DATAPATH_MODE" + std::string(47, ' ') + " = 0x0a;",
            "STRING          CFG_ID_ETH_INTF1_NAME" + std::string(46, ' ') + " = \"wan 1\";",
            "MAC             CFG_ID_MAC_ADDRESS" + std::string(49, ' ') + " = 00:11:22:33:44:55;",
        }));
    EXPECT_EQ(run({"scfg_file=none.txt", "diff"}).out, "");
}

// As diff(1): 0 the same, 1 different, 2 trouble; a file that is not there is
// trouble in words, never the defaults.
TEST_F(ToolScripting, DiffStatusSaysSameDifferentOrTrouble)
{
    struct diff_case {
        std::vector<std::string> args;
        int status;
        std::string words; // a part of standard error; empty: none
    };
    put("a.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    put("same.txt", "CHAR   CFG_ID_DATAPATH_MODE = 0x03;\n");
    put("b.txt", "CHAR CFG_ID_DATAPATH_MODE = 4;\n");
    put("defaults.txt", "");
    // Values are compared, not text: 3 and 0x03 are the same. An empty file loads and leaves the
    // defaults, status 0, while a missing one is status 2. With --strict a missing tree is trouble
    // too.
    const diff_case cases[] = {
        {{"diff", "a.txt", "same.txt"}, 0, ""},
        {{"diff", "a.txt", "b.txt"}, 1, ""},
        {{"-f", "defaults.txt", "diff"}, 0, ""},
        {{"-f", "a.txt", "diff"}, 1, ""},
        {{"diff", "a.txt", "bord.txt"}, 2, "bord.txt not loaded: No such file or directory"},
        {{"diff", "bord.txt", "a.txt"}, 2, "bord.txt not loaded: No such file or directory"},
        {{"-f", "bord.txt", "diff"}, 2, "bord.txt not loaded: No such file or directory"},
        {{"diff", "a.txt", "."}, 2, ". not loaded"},
        {{"diff", "a.txt"}, 2, "diff takes no file or two"},
        {{"--strict", "-f", "a.txt", "--dtb", "none.dtb", "diff"}, 2, "none.dtb"},
    };
    for (const diff_case &c : cases) {
        const tool_result r = run(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << shown << r.err;
        // Finding an empty string always succeeds, so a case without words needs its own check
        // that standard error is empty.
        if (c.words.empty()) {
            EXPECT_EQ(r.err, "") << shown;
        } else {
            EXPECT_NE(r.err.find(c.words), std::string::npos) << shown << r.err;
        }
        if (c.status == 2) {
            EXPECT_EQ(r.out, "") << shown;
        }
    }
}

TEST_F(ToolScripting, DescribeTellsWhereTheValueComesFrom)
{
    // The # line counts, so WAN_PORT_ID is reported at board.txt:3.
    put("board.txt", "# board\nCHAR CFG_ID_DATAPATH_MODE = 3;\nCHAR CFG_ID_WAN_PORT_ID = 3;\n");
    const std::string dtb = test_support::fixture_dtb("startup_overrides");
    const tool_result r = on_board({"--dtb", dtb, "describe", "WAN_PORT_ID"});
    EXPECT_EQ(r.status, 0);
    const lines out = r.out_lines();
    // Ends the test on a mismatch, since the indexes below run up to out[8].
    ASSERT_EQ(out.size(), 9u) << r.out;
    EXPECT_EQ(out[0], "name: CFG_ID_WAN_PORT_ID");
    EXPECT_EQ(out[2], "type: CHAR");
    EXPECT_EQ(out[3], "length: 1");
    EXPECT_EQ(out[6], "takes: a number from 0 to 255 (decimal, 0x hexadecimal or 0 octal)");
    EXPECT_EQ(out[7], "value: 0x03");
    EXPECT_EQ(out[8], "from: the file: board.txt:3");

    // The file sets 3 but the tree overrides it, so the value is 0x0a and "from" names the tree.
    EXPECT_EQ(on_board({"--dtb", dtb, "describe", "CFG_ID_DATAPATH_MODE"}).out,
              "name: CFG_ID_DATAPATH_MODE\nid: 4\ntype: CHAR\nlength: 1\nposition: 14\n"
              "default: 0x01\ntakes: a number from 0 to 255 (decimal, 0x hexadecimal or 0 "
              "octal)\nvalue: 0x0a\nfrom: the device tree: property DATAPATH_MODE of " +
                  dtb + "\n");
    EXPECT_EQ(on_board({"describe", "1"}).out_lines().back(), "from: the built-in default");
    const tool_result secret = on_board({"describe", "PASSWD"});
    // Index 5 is the default and 7 the value; describe hides both even though the item is asked
    // for by name.
    EXPECT_EQ(secret.out_lines()[5], "default: <hidden>");
    EXPECT_EQ(secret.out_lines()[7], "value: <hidden>");
    const tool_result none = on_board({"describe", "mac_address"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err_lines().back(),
              "vuzarad: no item is named 'mac_address'; did you mean MAC_ADDRESS?");
}

TEST_F(ToolScripting, ListAndDumpForScripts)
{
    const lines with_header = run({"list", "--header"}).out_lines();
    ASSERT_EQ(with_header.size(), 582u);
    EXPECT_EQ(with_header[0], "id\tname\ttype\tlength\tposition\tdefault");
    EXPECT_EQ(with_header[1], "0\tAPI_VERSION\tCHAR-ARRAY\t2\t0\t{0x1,0x7}");

    const lines list = run({"list", "--json"}).out_lines();
    // Two bracket lines enclose 581 items, one to a line, so id n is at index n + 1; the last has
    // no comma.
    ASSERT_EQ(list.size(), 583u);
    EXPECT_EQ(list[0], "[");
    EXPECT_EQ(list[1], "  {\"id\": 0, \"name\": \"API_VERSION\", \"type\": \"CHAR-ARRAY\", "
                       "\"length\": 2, \"position\": 0, \"default\": [1, 7]},");
    EXPECT_EQ(list[581], "  {\"id\": 580, \"name\": \"XGPN_ACTP_TOZ\", \"type\": \"INT\", "
                         "\"length\": 4, \"position\": 3196, \"default\": 80000}");
    EXPECT_EQ(list[582], "]");

    // A text that no file line can hold is in the JSON, escaped.
    const tool_result dump =
        run({"--dtb", test_support::fixture_dtb("tool_unwritable"), "dump", "--json"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    const lines items = dump.out_lines();
    // A raw line feed in a value would split its record and raise this count above 583.
    ASSERT_EQ(items.size(), 583u);
    EXPECT_EQ(items[5], "  {\"id\": 4, \"name\": \"DATAPATH_MODE\", \"type\": \"CHAR\", "
                        "\"value\": 1},");
    const auto has = [&](const std::string &wanted) {
        for (const std::string &item : items)
            if (item.find(wanted) != std::string::npos)
                return true;
        return false;
    };
    // The wanted text ends with the closing brace, so no "bytes" member may follow the value.
    EXPECT_TRUE(
        has("\"name\": \"MODEL_NAME\", \"type\": \"STRING\", \"value\": \"say \\\"hi\\\"\"}"))
        << dump.out;
    EXPECT_TRUE(has("\"value\": \"x\\ny\"")) << dump.out;
}

} // namespace
