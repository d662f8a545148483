// SPDX-License-Identifier: GPL-2.0-only
// The tool's reads and writes: the exported operations' status codes, bytes and
// log as a user sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;
using lines = std::vector<std::string>;

// The rewrite's line for DATAPATH_MODE holding 7, with its newline.
const std::string datapath_line = test_support::datapath_line + "\n";

// One run of the tool and what it must give. `out` is compared with the whole standard output,
// while `status` is the process's exit status, not the operation's status printed in `out`: a
// write of NOPE prints 2 but exits with 1.
struct output_case {
    std::vector<std::string> args;
    std::string out;
    int status;
};

// FAKE_WAN_MC_VID's default, 16 words: 0xfef, then 0xff0 to 0xffe.
std::string fake_wan_mc_vid_hex()
{
    // Each word becomes eight hex digits, low byte first: 0xfef gives "ef0f0000". The two upper
    // bytes are a fixed "0000", which holds only while a word fits 16 bits. Sixteen words make 128
    // digits, the 64 bytes that tlv-get reports for item 20.
    std::string hex;
    for (unsigned word = 0xfef; word <= 0xffe; ++word) {
        // Eight digits and the terminating null.
        char bytes[9];
        std::snprintf(bytes, sizeof(bytes), "%02x%02x0000", word & 0xff, word >> 8);
        hex += bytes;
    }
    return hex;
}

// Every run is a new process in the fixture's temporary folder, so a value written by one run
// reaches the next only through board.txt. A test that does not put board.txt first runs on the
// defaults until a write creates the file.
class ToolAccess : public test_support::tool_test {
protected:
    // The tool run with scfg_file=board.txt before `args`.
    tool_result on_board(std::vector<std::string> args)
    {
        // `args` is a copy, so the caller's case stays as it was and can still be printed without
        // the parameter. Options such as -v or --dtb then come after scfg_file=.
        args.insert(args.begin(), "scfg_file=board.txt");
        return run(args);
    }
    // Each case in turn, on the same board.txt.
    void expect_outputs(const std::vector<output_case> &cases)
    {
        // The order of the cases matters where one writes and a later one reads. A failed
        // expectation does not stop the loop, so later failures may only follow from the first.
        for (const output_case &c : cases) {
            const tool_result r = on_board(c.args);
            const std::string shown = ::testing::PrintToString(c.args);
            EXPECT_EQ(r.out, c.out) << shown << r.err;
            EXPECT_EQ(r.status, c.status) << shown << r.err;
        }
    }
};

TEST_F(ToolAccess, ReadPrintsStatusAndBytes)
{
    put("board.txt", "CHAR-ARRAY CFG_ID_API_VERSION = {0x2, 0xAB};\n");
    // An item is named with or without CFG_ID_, or by number. A length of -1 or 100 gives all of
    // the two-byte API_VERSION, but 1 is too short and gives status 1. Integers come as stored,
    // low byte first, so 1 reads "01000000"; the name "eth0" is filled with zero bytes to 16.
    expect_outputs({
        {{"read", "API_VERSION"}, "0 02ab\n", 0},
        {{"read", "CFG_ID_API_VERSION", "2"}, "0 02ab\n", 0},
        {{"read", "0", "-1"}, "0 02ab\n", 0},
        {{"read", "0", "100"}, "0 02ab\n", 0},
        {{"read", "API_VERSION", "1"}, "1\n", 1},
        {{"read", "NOPE"}, "1\n", 1},
        {{"read", "581"}, "1\n", 1},
        {{"read", "1", "4"}, "0 01000000\n", 0},
        {{"read", "CFG_ID_ETH_INTF0_NAME"}, "0 65746830" + std::string(24, '0') + "\n", 0},
        {{"read", "FAKE_WAN_MC_VID"}, "0 " + fake_wan_mc_vid_hex() + "\n", 0},
    });
}

// A length of 0 gives the operation's one error message, between start-up and
// shutdown in the whole log (-v), and the status 2.
TEST_F(ToolAccess, LengthZeroLogsTheOperationsError)
{
    struct row {
        std::vector<std::string> args;
        std::string message_start;
    } rows[] = {
        {{"-v", "read", "API_VERSION", "0"},
         "<3>ax_scfg_read: scfg error: scfg_id[\"API_VERSION\"]"},
        {{"-v", "write", "DATAPATH_MODE", ""},
         "<3>ax_scfg_write: scfg: scfg_id[\"DATAPATH_MODE\"]"},
    };
    for (const row &r : rows) {
        // args[0] is -v in both rows, so args[1] tells read from write.
        SCOPED_TRACE(r.args[1]);
        const tool_result result = on_board(r.args);
        EXPECT_EQ(result.out, "2\n");
        EXPECT_EQ(result.status, 1);
        const lines log = result.err_lines();
        // This has to stop the test on a mismatch, because log[4] is indexed below. With no
        // board.txt the six lines are the start, two for the file that did not open, the end of
        // start-up, the operation's error and the exit.
        ASSERT_EQ(log.size(), 6u) << result.err;
        // rfind from position 0 can match only at the start, so this is a prefix test; the rest of
        // the message is left open.
        EXPECT_EQ(log[4].rfind(r.message_start, 0), 0u) << log[4];
        EXPECT_NE(log[4].find("len=[0]"), std::string::npos) << log[4];
    }
}

TEST_F(ToolAccess, ReadTraceFollowsDebugLevel)
{
    const tool_result r = on_board({"-v", "debug_level=2", "read", "API_VERSION"});
    EXPECT_EQ(r.out, "0 0107\n");
    // The list is exact, so an extra or missing line fails. The trace is the one line without a
    // level prefix, and it ends in a space.
    EXPECT_EQ(r.err_lines(),
              (lines{"<6>SCFG initialize start.", "<6>Open file failed", "<6>load board.txt failed",
                     "<6>SCFG initialize done.", "read: CFG_ID_API_VERSION = {0x1,0x7} ",
                     "<6>scfg_module exit."}));
}

TEST_F(ToolAccess, GetPrintsTheFormatterText)
{
    put("board.txt", "STRING CFG_ID_ETH_INTF1_NAME = \"wan 1\";\n");
    // Only ETH_INTF1_NAME comes from the file; the others show defaults. A CHAR prints two digits
    // and an INT eight, while array elements are not padded.
    expect_outputs({
        {{"get", "DATAPATH_MODE"}, "0x01\n", 0},
        {{"get", "BATTERY_BACKUP"}, "0x00000001\n", 0},
        {{"get", "CFG_ID_API_VERSION"}, "{0x1,0x7}\n", 0},
        {{"get", "ETH_INTF0_NAME"}, "eth0\n", 0},
        {{"get", "ETH_INTF1_NAME"}, "wan 1\n", 0},
        {{"get", "MAC_ADDRESS"}, "00:1a:7e:00:00:01\n", 0},
        {{"get", "NI0_DRV_INIT"}, "{0x0,0x0,0x0}\n", 0},
        {{"get", "580"}, "0x00013880\n", 0},
        {{"get", "NOPE"}, "", 1},
        {{"get", "581"}, "", 1},
    });
    // Unlike read, a get of an unknown item prints nothing on standard output; the reason goes to
    // standard error even without -v.
    const tool_result r = on_board({"get", "NOPE"});
    EXPECT_NE(r.err.find("vuzarad: no item is named 'NOPE'\n"), std::string::npos) << r.err;
}

// The example: the update trace, the status, and the item's line in the file.
TEST_F(ToolAccess, WriteTracesPrintsStatusAndRewritesTheLine)
{
    put("board.txt", "# board\nCHAR CFG_ID_DATAPATH_MODE = 0x3; # was 3\n");
    const tool_result r =
        run({"scfg_file=board.txt", "debug_level=1", "write", "DATAPATH_MODE", "07"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0\n");
    const lines log = r.err_lines();
    // The update is traced twice, with the old value 0x03 and the new 0x07. Only the presence of
    // both lines is checked, not their order.
    EXPECT_NE(std::find(log.begin(), log.end(), "update: CFG_ID_DATAPATH_MODE = 0x03 "), log.end())
        << r.err;
    EXPECT_NE(std::find(log.begin(), log.end(), "update: CFG_ID_DATAPATH_MODE = 0x07 "), log.end())
        << r.err;
    // The short "0x3" line is replaced by the padded form, while the line before it and the
    // trailing remark stay. datapath_line ends in a line feed, which is cut off here so that the
    // remark can follow on the same line.
    EXPECT_EQ(contents("board.txt"),
              "# board\n" + datapath_line.substr(0, datapath_line.size() - 1) + " # was 3\n");

    const tool_result again = on_board({"read", "DATAPATH_MODE"});
    EXPECT_EQ(again.out, "0 07\n");
}

TEST_F(ToolAccess, WriteCreatesAMissingFile)
{
    const tool_result r = on_board({"write", "CFG_ID_DATAPATH_MODE", "07"});
    EXPECT_EQ(r.out, "0\n");
    // The new file holds the written item alone, not the defaults of the others.
    EXPECT_EQ(contents("board.txt"), datapath_line);
}

TEST_F(ToolAccess, WriteStatusesAndLengths)
{
    // Unknown items, an empty value, one byte for a two-byte item and an explicit length of 0 all
    // give status 2.
    expect_outputs({
        {{"write", "NOPE", "07"}, "2\n", 1},
        {{"write", "581", "07"}, "2\n", 1},
        {{"write", "API_VERSION", ""}, "2\n", 1},
        {{"write", "API_VERSION", "0a"}, "2\n", 1},
        {{"write", "API_VERSION", "0A0b", "0"}, "2\n", 1},
    });
    // A refused write must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(path("board.txt")));

    // Each read checks the write before it. The overlong values print no status at all, and the
    // read after them still gives 0a0b, so they were not cut to fit.
    expect_outputs({
        {{"write", "API_VERSION", "0A0b"}, "0\n", 0},
        {{"read", "API_VERSION"}, "0 0a0b\n", 0},
        // HEX longer than the item is refused, as set refuses extra elements.
        {{"write", "0", "0c0d0e", "3"}, "", 1},
        {{"write", "0", "0c0d0e"}, "", 1},
        {{"read", "API_VERSION"}, "0 0a0b\n", 0},
        {{"write", "0", "0c0d"}, "0\n", 0},
        {{"read", "API_VERSION"}, "0 0c0d\n", 0},
        {{"write", "API_VERSION", "0e0f", "-1"}, "0\n", 0},
        {{"get", "API_VERSION"}, "{0xE,0xF}\n", 0},
    });
}

TEST_F(ToolAccess, SetParsesLikeTheFileAndWrites)
{
    expect_outputs({
        {{"set", "MAC_ADDRESS", "00:11:22:33:44:55"}, "0\n", 0},
        {{"set", "4", "0x7"}, "0\n", 0},
        {{"set", "NI0_DRV_INIT", "1, 2"}, "0\n", 0},
        {{"set", "ETH_INTF0_NAME", "wan 0"}, "0\n", 0},
    });
    // Four separate runs wrote this file, so each had to keep the lines of those before it.
    const std::string file = contents("board.txt");
    // Name and padding together take 67 columns: 18 + 49 here, 20 + 47 for DATAPATH_MODE.
    EXPECT_NE(file.find("CFG_ID_MAC_ADDRESS" + std::string(49, ' ') + " = 00:11:22:33:44:55;\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find(datapath_line), std::string::npos) << file;
    // Only two of the three elements were given; the third is written as 0.
    EXPECT_NE(file.find(" = {0x1,0x2,0x0};\n"), std::string::npos) << file;
    EXPECT_NE(file.find(" = \"wan 0\";\n"), std::string::npos) << file;
    expect_outputs({
        {{"get", "MAC_ADDRESS"}, "00:11:22:33:44:55\n", 0},
        {{"get", "ETH_INTF0_NAME"}, "wan 0\n", 0},
        {{"read", "NI0_DRV_INIT"}, "0 010000000200000000000000\n", 0},
    });
}

TEST_F(ToolAccess, SetRefusalsChangeNothing)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    struct refusal {
        std::vector<std::string> args;
        std::string out;
        std::string message;
    };
    const refusal cases[] = {
        {{"set", "DATAPATH_MODE", "300"}, "5\n", "<4>ax-scfg: value of DATAPATH_MODE parse failed"},
        {{"set", "CFG_ID_DATAPATH_MODE", " 5"},
         "5\n",
         "<4>ax-scfg: value of CFG_ID_DATAPATH_MODE parse failed"},
        {{"set", "API_VERSION", "{1,2"}, "5\n", "<4>ax-scfg: value of API_VERSION parse failed"},
        {{"set", "NOPE", "1"}, "1\n", "<7>No such configure item:NOPE"},
        // Refused before the store starts: no status.
        {{"set", "ETH_INTF0_NAME", "a#b"}, "", ""},
        {{"set", "ETH_INTF0_NAME", "a\nb"}, "", ""},
    };
    for (const refusal &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-v");
        const tool_result r = on_board(args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.status, 1) << shown;
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message + "\n"), std::string::npos) << shown << r.err;
        }
        EXPECT_EQ(contents("board.txt"), "CHAR CFG_ID_DATAPATH_MODE = 3;\n") << shown;
    }
}

TEST_F(ToolAccess, TlvGetPrintsStatusLengthAndBytes)
{
    // An unknown number gives 2 here, where read gives 1. 580 is the highest number found and 581
    // is refused, as is the largest 32-bit value.
    expect_outputs({
        {{"tlv-get", "0"}, "0 2 0107\n", 0},
        {{"tlv-get", "580"}, "0 4 80380100\n", 0},
        {{"tlv-get", "20"}, "0 64 " + fake_wan_mc_vid_hex() + "\n", 0},
        {{"tlv-get", "581"}, "2\n", 1},
        {{"tlv-get", "4294967295"}, "2\n", 1},
    });
    // The TLV read makes no trace line.
    const tool_result r = run({"debug_level=2", "tlv-get", "0"});
    EXPECT_EQ(r.err.find("read:"), std::string::npos) << r.err;
}

TEST_F(ToolAccess, TlvSetWritesByNumber)
{
    expect_outputs({
        {{"tlv-set", "581", "1", "07"}, "2\n", 1},
        {{"tlv-set", "4294967295", "1", "07"}, "2\n", 1},
        {{"tlv-set", "4", "0", ""}, "2\n", 1},
    });
    EXPECT_FALSE(std::filesystem::exists(path("board.txt")));
    // A length of 4294967295 is accepted for the four-byte item 580, as -1 is for write. The bytes
    // 01020304 are stored in order, so get shows them as 0x04030201.
    expect_outputs({
        {{"tlv-set", "4", "1", "07"}, "0\n", 0},
        {{"tlv-get", "4"}, "0 1 07\n", 0},
        {{"tlv-set", "580", "4294967295", "01020304"}, "0\n", 0},
        {{"get", "XGPN_ACTP_TOZ"}, "0x04030201\n", 0},
    });
    // Only the start is compared, since the file also holds the line of item 580.
    EXPECT_EQ(contents("board.txt").substr(0, datapath_line.size()), datapath_line);
}

TEST_F(ToolAccess, LoadPrintsWhatStartupApplied)
{
    put("board.txt", "# board\n"
                     "CHAR CFG_ID_DATAPATH_MODE = 3;\n"  // applied
                     "INT CFG_ID_NOPE = 1;\n"            // skipped: no such item
                     "CHAR CFG_ID_WAN_PORT_ID = 300;\n"  // refused value
                     "CHAR CFG_ID_OMCC_VERSION = 1;\n"   // applied
                     "CHAR CFG_ID_WAN_PORT_ID = 3\n"     // refused: stops the load
                     "CHAR CFG_ID_OMCC_VERSION = 2;\n"); // skipped: never reached
    const std::string dtb = test_support::fixture_dtb("startup_overrides");
    EXPECT_EQ(on_board({"load"}).out,
              "board.txt: 2 lines applied, 2 refused, 2 skipped; no device tree\n");
    // The tree: four values applied; an empty text, a property without value and an
    // unknown name skipped, as a file line that names no item.
    const tool_result r = on_board({"--dtb", dtb, "load"});
    EXPECT_EQ(r.out, "board.txt: 2 lines applied, 2 refused, 2 skipped; device tree: 4 "
                     "overrides applied, 0 refused, 3 skipped\n");
    // Values the items refuse (a number cell's empty text, a property without a NUL)
    // are refused; names of no item ("compatible", "Name") skipped.
    EXPECT_EQ(on_board({"--dtb", test_support::fixture_dtb("startup_odd_values"), "load"}).out,
              "board.txt: 2 lines applied, 2 refused, 2 skipped; device tree: 3 "
              "overrides applied, 3 refused, 2 skipped\n");
    // Start-up stopped at line 5: not what was asked.
    EXPECT_EQ(r.status, 1);
    const tool_result missing = run({"scfg_file=none.txt", "load"});
    EXPECT_EQ(missing.out, "none.txt: not loaded (No such file or directory); no device tree\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(on_board({"-v", "load"}).out,
              "board.txt: 2 lines applied, 2 refused, 2 skipped; no device tree\n");
}

TEST_F(ToolAccess, LoadAppliesFileAndDeviceTree)
{
    // The second line has no semicolon, which ends the load after the first line has been applied.
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\nCHAR CFG_ID_WAN_PORT_ID = 3\n");
    const tool_result r = run({"-v", "scfg_file=board.txt", "--dtb",
                               test_support::fixture_dtb("startup_overrides"), "load"});
    EXPECT_EQ(r.status, 1);
    // The message about NOPE can only come from the device tree, as the file has no such item. Its
    // place after "load board.txt failed" shows that the tree is applied after the file, even when
    // the load failed.
    EXPECT_EQ(r.err_lines(), (lines{"<6>SCFG initialize start.", "<4>format error",
                                    "<6>load board.txt failed", "<7>No such configure item:NOPE",
                                    "<6>SCFG initialize done.", "<6>scfg_module exit."}));
    const tool_result get = run({"scfg_file=board.txt", "--dtb",
                                 test_support::fixture_dtb("startup_overrides"), "get", "4"});
    // The file's first line set item 4 to 3, so 0x0a shows that the device tree's value wins.
    EXPECT_EQ(get.out, "0x0a\n");
}

} // namespace
