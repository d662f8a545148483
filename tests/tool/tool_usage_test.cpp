// SPDX-License-Identifier: GPL-2.0-only
// The tool's command line: usage errors, help, and the module parameters as a
// module loader takes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;
using lines = std::vector<std::string>;

class ToolUsage : public test_support::tool_test {};

// One wrong command line and the words its error must contain. The arguments go to the tool
// exactly as listed, with no parameter added.
struct usage_case {
    std::vector<std::string> args;
    std::string reason; // a part of the one-line reason
};

TEST_F(ToolUsage, UsageErrorsStartNothingAndGiveOneLineReason)
{
    // The numbers sit just outside their ranges: 2147483648 is one more than the largest signed
    // 32-bit value, and 4294967296 one more than the largest unsigned one. The lone digit 7 is
    // refused as HEX because a byte takes two digits.
    const usage_case cases[] = {
        {{}, "a command is required"},
        {{"scfg_file=board.txt"}, "a command is required"},
        {{"reed", "DATAPATH_MODE"}, "unknown command 'reed'"},
        {{"foo=1", "load"}, "unknown module parameter 'foo'"},
        {{"scfg_file", "load"}, "'scfg_file' needs a value"},
        {{"debug_level", "load"}, "'debug_level' needs a value"},
        {{"load", "--bogus"}, "--bogus"},
        {{"load", "extra"}, "extra"},
        {{"read"}, "KEY is required"},
        {{"read", "API_VERSION", "0x10"}, "not a signed 32-bit decimal"},
        {{"read", "API_VERSION", "2147483648"}, "not a signed 32-bit decimal"},
        {{"read", "API_VERSION", "1", "2"}, "2"},
        {{"get"}, "KEY is required"},
        {{"write", "DATAPATH_MODE"}, "HEX is required"},
        {{"write", "DATAPATH_MODE", "7"}, "not pairs of hexadecimal digits"},
        {{"write", "DATAPATH_MODE", "0g"}, "not pairs of hexadecimal digits"},
        {{"write", "DATAPATH_MODE", "07", "one"}, "not a signed 32-bit decimal"},
        {{"set", "DATAPATH_MODE"}, "the last KEY has no VALUE"},
        {{"set"}, "KEY VALUE is required"},
        {{"diff", "a.txt"}, "diff takes no file or two"},
        {{"unset"}, "KEY is required"},
        {{"set", "DATAPATH_MODE", "1", "OMCC_VERSION"}, "the last KEY has no VALUE"},
        {{"describe"}, "KEY is required"},
        {{"tlv-get", "-1"}, "not an unsigned 32-bit decimal"},
        {{"tlv-get", "4294967296"}, "not an unsigned 32-bit decimal"},
        {{"tlv-set", "4", "1"}, "HEX is required"},
        {{"tlv-set", "4", "-1", "07"}, "not an unsigned 32-bit decimal"},
        {{"check"}, "FILE is required"},
        {{"list", "all"}, "all"},
    };
    // The file exists and parses, so the case that names it and gives no command can fail only for
    // the missing command.
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    for (const usage_case &c : cases) {
        const tool_result r = run(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        // Status 2 is kept for usage errors; a command that was understood but failed gives 1.
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        // Exactly one line also shows that start-up did not run, as it would have added its own
        // messages about a file that is not there.
        ASSERT_EQ(r.err_lines().size(), 1u) << shown << r.err;
        // A search backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(r.err.rfind("vuzarad: ", 0), 0u) << shown << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << shown << r.err;
    }
}

TEST_F(ToolUsage, HelpDescribesEveryCommandWithAnExample)
{
    // A new command has to be added to this list by hand, or its help goes unchecked.
    const char *commands[] = {"load", "read", "get",  "write", "set",      "unset", "tlv-get",
                              "tlv-set", "dump", "diff", "list", "describe", "check"};
    const tool_result all = run({"--help"});
    EXPECT_EQ(all.status, 0);
    // It fits an 80-column terminal.
    for (const std::string &line : all.out_lines())
        EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(all.err, "");
    EXPECT_NE(all.out.find("scfg_file=PATH"), std::string::npos);
    EXPECT_NE(all.out.find("debug_level=N"), std::string::npos);
    EXPECT_NE(all.out.find("--dtb"), std::string::npos);
    for (const char *command : commands) {
        EXPECT_NE(all.out.find(std::string("  ") + command), std::string::npos) << command;
        // The search for the command starts at the examples, because its name in the list of
        // commands above them would otherwise satisfy the check.
        const size_t examples = all.out.find("Examples:\n");
        ASSERT_NE(examples, std::string::npos);
        EXPECT_NE(all.out.find(std::string(" ") + command, examples), std::string::npos) << command;
        const tool_result one = run({command, "--help"});
        EXPECT_EQ(one.status, 0) << command;
        for (const std::string &line : one.out_lines())
            EXPECT_LE(line.size(), 80u) << command << ": " << line;
        EXPECT_EQ(one.err, "") << command;
        // The same is done for a command's own help: its name must come after the example's
        // heading, not just in the description.
        const size_t example = one.out.find("Example:\n  vuzarad ");
        ASSERT_NE(example, std::string::npos) << command << one.out;
        EXPECT_NE(one.out.find(command, example), std::string::npos) << command << one.out;
    }
}

// The version of the build, and nothing started for it.
TEST_F(ToolUsage, VersionPrintsTheProjectVersion)
{
    const tool_result r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    // The version macro is a string literal, joined with its neighbours at compile time, so the
    // whole output is compared.
    EXPECT_EQ(r.out, "vuzarad " VUZARAD_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

// Start-up, the command and shutdown each log as on the board.
TEST_F(ToolUsage, KernelLogOfStartupAndShutdownGoesToStandardError)
{
    // The missing file makes load exit 1, yet start-up still reaches "done" and shutdown still
    // logs. Comparing the whole list fixes the order and allows no further line. The <6> in front
    // is the kernel's level for information.
    const tool_result r = run({"-v", "scfg_file=none.txt", "load"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err_lines(),
              (lines{"<6>SCFG initialize start.", "<6>Open file failed", "<6>load none.txt failed",
                     "<6>SCFG initialize done.", "<6>scfg_module exit."}));
}

TEST_F(ToolUsage, ScfgFileDefaultsToTheBoardPath)
{
    // The test expects the load to fail, which holds only where the default file does not exist.
    if (std::filesystem::exists("/config/scfg.txt"))
        GTEST_SKIP() << "this machine has a /config/scfg.txt";
    const tool_result r = run({"--verbose", "load"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("<6>load /config/scfg.txt failed\n"), std::string::npos) << r.err;
}

// The loader's text parameter takes at most 1024 characters.
TEST_F(ToolUsage, ScfgFileTakesUpTo1024Characters)
{
    // No such file exists, so a name that is accepted gets as far as loading and ends with status
    // 1. One character more, 1025 in all, is a usage error with status 2, and the two statuses
    // tell the cases apart.
    const std::string longest(1024, 'f');
    const tool_result taken = run({"-v", "scfg_file=" + longest, "load"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_NE(taken.err.find("<6>load " + longest + " failed\n"), std::string::npos);
    const tool_result refused = run({"scfg_file=" + longest + "f", "load"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err_lines().size(), 1u) << refused.err;
    EXPECT_NE(refused.err.find("scfg_file"), std::string::npos) << refused.err;
}

TEST_F(ToolUsage, ResultsThatCannotBeWrittenFail)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Each write to /dev/full fails as if the disk were full. list itself has nothing to fail on,
    // so the status 1 comes from the lost output alone.
    const tool_result r = test_support::run_tool(dir_.path(), {"list"}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vuzarad: the results could not be written"), std::string::npos) << r.err;
}

TEST_F(ToolUsage, LaterParameterWordsWin)
{
    put("a.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    put("b.txt", "CHAR CFG_ID_DATAPATH_MODE = 4;\n");
    // The key 4 is the id of DATAPATH_MODE. The answer 0x04 is the value in b.txt, where a.txt
    // would have given 0x03. The missing trace shows that the later debug_level=0 replaced the 2.
    const tool_result r =
        run({"scfg_file=a.txt", "debug_level=2", "scfg_file=b.txt", "debug_level=0", "get", "4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0x04\n");
    EXPECT_EQ(r.err.find("read:"), std::string::npos) << r.err;
}

// debug_level is an int as the kernel's int parameter reads it; bit 2 switches the
// "read" trace on, which shows whether the value arrived.
TEST_F(ToolUsage, DebugLevelTakesTheKernelIntForms)
{
    // The blank before the line feed belongs to the trace and must stay for the search to match.
    const std::string trace = "read: CFG_ID_API_VERSION = {0x1,0x7} \n";
    struct level_case {
        std::string text;
        bool traces;
    };
    // Whether a value traces depends on its bit 2 after conversion. 0X6 is 4 + 2 and has it, and
    // -1 has every bit set. 010 is octal, so it is 8 and does not trace, while -2147483648 has
    // only the top bit. One line feed at the end is accepted.
    const level_case accepted[] = {
        {"2", true},   {"0x2", true},  {"0X6", true},        {"02", true},           {"+2", true},
        {"-1", true},  {"2\n", true},  {"0x7fffffff", true}, {"-2147483648", false}, {"0", false},
        {"-0", false}, {"010", false}, {"1", false},
    };
    for (const level_case &c : accepted) {
        const tool_result r =
            run({"scfg_file=none.txt", "debug_level=" + c.text, "read", "API_VERSION"});
        EXPECT_EQ(r.status, 0) << c.text << r.err;
        // The trace goes to standard error, so the result on standard output is the same at every
        // level.
        EXPECT_EQ(r.out, "0 0107\n") << c.text;
        EXPECT_EQ(r.err.find(trace) != std::string::npos, c.traces) << c.text << r.err;
    }
    // Near misses of the accepted forms: 08 has a digit that octal lacks, and 0xfffffffd does not
    // fit an int and is not wrapped to -3. Blanks, a second sign, a second line feed and a
    // carriage return are refused too.
    const char *refused[] = {"",    "0x",   "08",  "0xfffffffd", "2147483648", "-2147483649",
                             " 2",  "2 ",   "--2", "-+2",        "+-2",        "2\n\n",
                             "two", "0x1g", "1e3", "2\r"};
    for (const char *text : refused) {
        const tool_result r = run({std::string("debug_level=") + text, "load"});
        EXPECT_EQ(r.status, 2) << '"' << text << '"';
        EXPECT_EQ(r.err_lines().size(), 1u) << '"' << text << '"' << r.err;
        EXPECT_NE(r.err.find("debug_level"), std::string::npos) << r.err;
    }
}

// The loader takes '-' and '_' in parameter names alike.
TEST_F(ToolUsage, ParameterNamesTakeDashesForUnderscores)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    // Each parameter shows its own effect: 0x03 differs from the default 0x01, so the file was
    // read, and the trace shows that the level arrived.
    const tool_result r = run({"scfg-file=board.txt", "debug-level=2", "get", "DATAPATH_MODE"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0x03\n");
    EXPECT_NE(r.err.find("read: CFG_ID_DATAPATH_MODE = 0x03 \n"), std::string::npos) << r.err;
}

// Bit 8 reports the file lines that change a value, and start-up clears it after
// the file stage.
TEST_F(ToolUsage, DebugLevelReachesStartup)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\nCHAR CFG_ID_WAN_PORT_ID = 7;\n");
    // 9 is 8 + 1, so the report on file lines is combined with another bit that stays on after the
    // file stage.
    const tool_result r = run({"-v", "scfg_file=board.txt", "debug_level=9", "--dtb",
                               test_support::fixture_dtb("startup_overrides"), "load"});
    EXPECT_EQ(r.status, 0);
    const lines log = r.err_lines();
    // The count compares whole lines and must be exactly 1: the file's change to 3 is reported,
    // while the tree's later change to 0x0a is not, as bit 8 is cleared by then.
    EXPECT_EQ(std::count(log.begin(), log.end(), "<7>DATAPATH_MODE is inconsistent"), 1) << r.err;
    // WAN_PORT_ID is set in the file as well, but to the value it already has, so it gets no
    // report.
    EXPECT_EQ(r.err.find("WAN_PORT_ID is inconsistent"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("update: CFG_ID_DATAPATH_MODE = 0x0a \n"), std::string::npos) << r.err;
    // The file has no item called NOPE, so this message comes from the tree stage, which skips an
    // unknown name and lets load succeed.
    EXPECT_NE(r.err.find("<7>No such configure item:NOPE\n"), std::string::npos) << r.err;
}

} // namespace
