// SPDX-License-Identifier: GPL-2.0-only
// -v: standard error is the whole kernel log, byte for byte as the tool printed it
// before it was quiet by default; scripts and the boot test compare against it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;

// Adds nothing to tool_test. It gives these tests a suite name of their own, while put, path and
// run come from the base.
class ToolVerbose : public test_support::tool_test {};

// One run of the tool. args leaves out the verbose flag, because the test puts that in front
// itself. err is compared whole, so the blank before a line feed in the trace lines counts as much
// as the words do. Standard output is not compared here.
struct verbose_case {
    std::vector<std::string> args;
    std::string err;
    int status;
};

TEST_F(ToolVerbose, StandardErrorIsTheWholeKernelLog)
{
    // A file with a skipped name, a refused value, a value that loses its blanks and
    // a line that stops the load.
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n"
                     "INT CFG_ID_NOPE = 1;\n"
                     "CHAR CFG_ID_WAN_PORT_ID = 300;\n"
                     "STRING CFG_ID_MODEL_NAME = SFU 1G r2;\n"
                     "PASSWD CFG_ID_X = 1\n");
    std::filesystem::create_directory(path("adir"));
    const std::string dtb = test_support::fixture_dtb("startup_overrides");
    // The start-up log of board.txt when debug_level does not ask for the value reports. The three
    // bad lines each log one message, while the two good ones (DATAPATH_MODE and MODEL_NAME) leave
    // no trace. "load board.txt failed" follows from the last line alone: the unknown name and the
    // refused 300 are passed over and loading goes on.
    const std::string board_startup = "<6>SCFG initialize start.\n"
                                      "<7>No such configure item:CFG_ID_NOPE\n"
                                      "<4>ax-scfg: value of CFG_ID_WAN_PORT_ID parse failed\n"
                                      "<4>format error\n"
                                      "<6>load board.txt failed\n"
                                      "<6>SCFG initialize done.\n";
    // A file that cannot be opened does not end start-up: "done" still follows, so the command
    // runs and a get can even exit with 0.
    const std::string missing_startup = "<6>SCFG initialize start.\n"
                                        "<6>Open file failed\n"
                                        "<6>load none.txt failed\n"
                                        "<6>SCFG initialize done.\n";
    // The cases share one board.txt and none changes it, since both set commands are refused; a
    // set that succeeds would alter the start-up log of the cases after it. The debug_level values
    // add up: 2 brings the read line, 8 the "is inconsistent" lines, and 11 (8 + 2 + 1) the update
    // lines as well. In the load case the file's DATAPATH_MODE of 0x03 comes first and the device
    // tree then makes it 0x09 and 0x0a, so the tree is applied after the file, even after a file
    // that stopped early.
    const verbose_case cases[] = {
        {{"scfg_file=none.txt", "load"}, missing_startup + "<6>scfg_module exit.\n", 1},
        {{"scfg_file=board.txt", "debug_level=11", "--dtb", dtb, "load"},
         "<6>SCFG initialize start.\n"
         "<7>DATAPATH_MODE is inconsistent\n"
         "update: CFG_ID_DATAPATH_MODE = 0x03 \n"
         "<7>No such configure item:CFG_ID_NOPE\n"
         "<4>ax-scfg: value of CFG_ID_WAN_PORT_ID parse failed\n"
         "<7>MODEL_NAME is inconsistent\n"
         "update: CFG_ID_MODEL_NAME = SFU1Gr2 \n"
         "<4>format error\n"
         "<6>load board.txt failed\n"
         "update: CFG_ID_DATAPATH_MODE = 0x09 \n"
         "update: CFG_ID_MAC_ADDRESS = 00:11:22:33:44:55 \n"
         "update: CFG_ID_BATTERY_BACKUP = 0x00000012 \n"
         "<7>No such configure item:NOPE\n"
         "update: CFG_ID_DATAPATH_MODE = 0x0a \n"
         "<6>SCFG initialize done.\n"
         "<6>scfg_module exit.\n",
         1},
        {{"scfg_file=board.txt", "debug_level=2", "get", "MODEL_NAME"},
         board_startup + "read: CFG_ID_MODEL_NAME = SFU1Gr2 \n<6>scfg_module exit.\n",
         0},
        {{"scfg_file=board.txt", "set", "DATAPATH_MODE", "300"},
         board_startup + "<4>ax-scfg: value of DATAPATH_MODE parse failed\n<6>scfg_module exit.\n",
         1},
        {{"scfg_file=board.txt", "set", "NOPE", "1"},
         board_startup + "<7>No such configure item:NOPE\n<6>scfg_module exit.\n",
         1},
        // A folder is no regular file: refused at the open.
        {{"scfg_file=adir", "get", "DATAPATH_MODE"},
         "<6>SCFG initialize start.\n"
         "<6>Open file failed\n"
         "<6>load adir failed\n"
         "<6>SCFG initialize done.\n"
         "<6>scfg_module exit.\n",
         0},
        // The lint's own parsing logs as the store's parsing does, up to the line
        // that stops the load.
        {{"scfg_file=board.txt", "debug_level=8", "check", "board.txt"},
         "<6>SCFG initialize start.\n"
         "<7>DATAPATH_MODE is inconsistent\n"
         "<7>No such configure item:CFG_ID_NOPE\n"
         "<4>ax-scfg: value of CFG_ID_WAN_PORT_ID parse failed\n"
         "<7>MODEL_NAME is inconsistent\n"
         "<4>format error\n"
         "<6>load board.txt failed\n"
         "<6>SCFG initialize done.\n"
         "<7>No such configure item:CFG_ID_NOPE\n"
         "<4>ax-scfg: value of CFG_ID_WAN_PORT_ID parse failed\n"
         "<4>format error\n"
         "<6>scfg_module exit.\n",
         1},
        {{"scfg_file=none.txt", "get", "mac_address"},
         missing_startup + "vuzarad: no item is named 'mac_address'\n<6>scfg_module exit.\n",
         1},
        {{"scfg_file=none.txt", "debug_level=2", "read", "API_VERSION", "1"},
         missing_startup + "<6>scfg_module exit.\n",
         1},
    };
    for (const verbose_case &c : cases) {
        // Both spellings must give the same bytes, so each case runs twice against one
        // expectation.
        for (const char *flag : {"-v", "--verbose"}) {
            // A fresh copy for each flag: the cases are const, and inserting into a shared list
            // would leave "-v" in place for the "--verbose" run.
            std::vector<std::string> args = c.args;
            args.insert(args.begin(), flag);
            const tool_result r = run(args);
            const std::string shown = ::testing::PrintToString(args);
            // EXPECT lets the remaining cases run after a mismatch, and the printed arguments tell
            // which case and which flag failed.
            EXPECT_EQ(r.err, c.err) << shown;
            EXPECT_EQ(r.status, c.status) << shown;
        }
    }
}

} // namespace
