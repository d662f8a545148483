// SPDX-License-Identifier: GPL-2.0-only
// The exit statuses, one meaning each: 0 all as asked, 1 the input was wrong, 2 a
// usage error, 3 stored but not saved; --strict makes every line start-up refuses
// an error for every command that uses the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;

class ToolExitStatus : public test_support::tool_test {};

struct status_case {
    std::vector<std::string> args;
    int status;
    std::string words; // a part of standard error; empty: nothing asked of it
};

TEST_F(ToolExitStatus, EachStatusHasOneMeaning)
{
    const std::string board = "CHAR CFG_ID_DATAPATH_MODE = 3;\n";
    const status_case cases[] = {
        {{"scfg_file=board.txt", "load"}, 0, ""},
        // Start-up stopped at line 2 of 3: not loaded as asked.
        {{"scfg_file=stops.txt", "load"}, 1, "stops.txt:2: format error"},
        {{"scfg_file=none.txt", "load"}, 1, "No such file or directory"},
        // A value typed wrong is wrong input, however it is wrong.
        {{"scfg_file=board.txt", "set", "DATAPATH_MODE", "08"}, 1, "no octal digits"},
        {{"scfg_file=board.txt", "set", "DATAPATH_MODE", "010"}, 1, "octal"},
        {{"scfg_file=board.txt", "set", "NOPE", "1"}, 1, "no item is named 'NOPE'"},
        // HEX longer than the item: refused like extra elements, nothing written.
        {{"scfg_file=board.txt", "write", "POTS_PORT_NUM", "0500000099"},
         1,
         "POTS_PORT_NUM is 4 bytes, but HEX gives 5"},
        {{"scfg_file=board.txt", "tlv-set", "4", "1", "0709"}, 1, "HEX gives 2"},
        {{"--dtb", "nosuch.dtb", "load"}, 1, "--dtb nosuch.dtb: No such file or directory"},
        {{"--dtb", "board.txt", "load"}, 1, "--dtb board.txt is not a device-tree blob"},
        {{"--dtb", ".", "load"}, 1, "--dtb .: Is a directory"},
        {{"scfg_file=", "load"}, 2, "scfg_file: the path is empty"},
        {{"--dtb", "", "load"}, 2, "--dtb: the file name is empty"},
        {{"reed"}, 2, "unknown command 'reed'"},
        {{"scfg_file=missing/board.txt", "set", "DATAPATH_MODE", "4"}, 3, "was not saved"},
    };
    for (const status_case &c : cases) {
        put("board.txt", board);
        put("stops.txt", board + "CHAR CFG_ID_WAN_PORT_ID = 3\n" + board);
        const tool_result r = run(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << shown << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << shown << r.err;
        EXPECT_EQ(contents("board.txt"), board) << shown;
    }
}

// Under --strict a line that start-up refuses or skips fails every command that
// uses the store's values, not only a line that stops the load.
TEST_F(ToolExitStatus, StrictRefusesEveryRefusedLineForEveryCommand)
{
    const std::string files[] = {
        "CHAR CFG_ID_WAN_PORT_ID = 300;\n",       // a refused value
        "INT CFG_ID_NOPE = 1;\n",                 // a name of no item
        "CHAR CFG_ID_WAN_PORT_ID = 3\n",          // a line that stops the load
    };
    const std::vector<std::string> commands[] = {
        {"load"}, {"get", "DATAPATH_MODE"}, {"read", "DATAPATH_MODE"}, {"dump"},
        {"diff"}, {"describe", "DATAPATH_MODE"}, {"set", "DATAPATH_MODE", "4"},
        {"write", "DATAPATH_MODE", "04"}, {"tlv-get", "4"}, {"tlv-set", "4", "1", "04"},
    };
    for (const std::string &file : files)
        for (const std::vector<std::string> &command : commands) {
            put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n" + file);
            std::vector<std::string> args{"--strict", "scfg_file=board.txt"};
            args.insert(args.end(), command.begin(), command.end());
            const tool_result r = run(args);
            const std::string shown = ::testing::PrintToString(args) + file;
            // diff's own status: 1 says the files differ, so what stops it is 2.
            EXPECT_EQ(r.status, command[0] == "diff" ? 2 : 1) << shown << r.err;
            EXPECT_NE(r.err.find("vuzarad: board.txt:2: "), std::string::npos) << shown << r.err;
            EXPECT_EQ(contents("board.txt"), "CHAR CFG_ID_DATAPATH_MODE = 3;\n" + file) << shown;
            // Without --strict, a command that only reads does what it was asked.
            args.erase(args.begin());
            if (command[0] == "get" || command[0] == "dump" || command[0] == "describe") {
                EXPECT_EQ(run(args).status, 0) << shown;
            }
        }
}

TEST_F(ToolExitStatus, HelpStatesTheTable)
{
    const tool_result r = run({"--help"});
    // One table for every command, diff's and check's meanings in it.
    for (const char *row : {"Exit status:\n", "\n  0  all was done as asked; for check",
                            "\n  1  the input was wrong", "(as for diff(1))",
                            "\n  2  usage", "for diff also any",
                            "\n  3  a write was stored but the file was not rewritten"})
        EXPECT_NE(r.out.find(row), std::string::npos) << row;
}

} // namespace
