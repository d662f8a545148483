// check FILE: the lint's reports, and what it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using namespace std::string_literals;
using test_support::tool_result;
using lines = std::vector<std::string>;

// Needs nothing beyond tool_test. The lint's reports go to standard output and the kernel log to
// standard error, and the tests below check the two separately.
class ToolCheck : public test_support::tool_test {};

TEST_F(ToolCheck, CleanFilesGiveNoReport)
{
    // Inputs at the edge of the grammar that must pass: no text at all, a last line without a line
    // feed, carriage returns, a comment after a statement, and a NUL byte between two statements,
    // which separates them as a line feed would. The s suffix is what carries that NUL and the
    // text after it into the string.
    const std::string clean[] = {
        "",
        "\n\n",
        "# comment\n[section]\n   \n",
        "CHAR CFG_ID_DATAPATH_MODE = 3;",
        "CHAR CFG_ID_DATAPATH_MODE = 3; # trailing\r\nINT CFG_ID_BATTERY_BACKUP = 0;\r\n",
        "CHAR CFG_ID_DATAPATH_MODE = 3;\0INT CFG_ID_BATTERY_BACKUP = 0;\n"
        "STRING CFG_ID_ETH_INTF0_NAME = \"a b\";\n"s,
        "CHAR-ARRAY CFG_ID_API_VERSION = {0x2, 0x9};\nMAC CFG_ID_MAC_ADDRESS = "
        "00:11:22:33:44:55;\n",
    };
    for (const std::string &text : clean) {
        put("board.txt", text);
        const tool_result r = run({"check", "board.txt"});
        EXPECT_EQ(r.status, 0) << ::testing::PrintToString(text) << r.out;
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(text);
    }
}

TEST_F(ToolCheck, ReportsEveryLineThatDoesNotApplyCleanly)
{
    put("board.txt", "# board\n"                        // 1
                     "CHAR CFG_ID_DATAPATH_MODE = 3;\n" // 2
                     "INT CFG_ID_NOPE = 1;\n"           // 3
                     "CHAR CFG_ID_WAN_PORT_ID = 300;\n" // 4
                     "CHAR DATAPATH_MODE = 4;\n"        // 5
                     "INT 1 = 9;\n"                     // 6
                     "\n"                               // 7
                     "CHAR CFG_ID_DATAPATH_MODE = 5;\n" // 8
                     "CHAR CFG_ID_OMCC_VERSION = 1\n"   // 9
                     "CHAR CFG_ID_WAN_PORT_ID = 2;\n"   // 10
                     "# after\n"                        // 11
                     "FLOAT CFG_ID_X = 1;\n");          // 12
    const tool_result r = run({"check", "board.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out_lines(),
              (lines{
                  "board.txt:2: DATAPATH_MODE is set again at line 8, which wins",
                  "board.txt:3: no such item \"CFG_ID_NOPE\": start-up skips this line",
                  "board.txt:4: value \"300\" refused by the CHAR item WAN_PORT_ID: start-up "
                  "skips this line",
                  "board.txt:5: names DATAPATH_MODE as \"DATAPATH_MODE\", not "
                  "CFG_ID_DATAPATH_MODE: a write will not find this line",
                  "board.txt:5: DATAPATH_MODE is set again at line 8, which wins",
                  "board.txt:6: names BATTERY_BACKUP as \"1\", not CFG_ID_BATTERY_BACKUP: a "
                  "write will not find this line",
                  "board.txt:9: format error: start-up stops loading the file here, and no "
                  "later line is applied",
                  "board.txt:10: never applied: start-up stops loading the file at line 9",
                  "board.txt:12: never applied: start-up stops loading the file at line 9",
              }));
}

TEST_F(ToolCheck, GrammarRefusalsNameTheirReason)
{
    // report is only the beginning of the expected output, up to the words that tell one reason
    // from another.
    struct refusal {
        std::string text;
        std::string report;
    };
    // Each text has a single fault: an unknown type, no '=', a '#' inside quotes, a brace that is
    // not closed, and a NUL before the '='. The quotes do not shield the '#', which is why a text
    // with one cannot be kept in the file.
    const refusal cases[] = {
        {"FLOAT CFG_ID_X = 1;\n", "board.txt:1: Unknown cfg type: start-up stops"},
        {"INT CFG_ID_X 1;\n", "board.txt:1: format error: start-up stops"},
        {"STRING CFG_ID_ETH_INTF0_NAME = \"a#b\";\n", "board.txt:1: format error: start-up stops"},
        {"INT CFG_ID_BATTERY_BACKUP = {1;\n", "board.txt:1: format error: start-up stops"},
        // A NUL byte inside a statement ends a line as a line feed does.
        {"CHAR CFG_ID_DATAPATH_MODE\0 = 3;\n"s, "board.txt:1: format error: start-up stops"},
    };
    for (const refusal &c : cases) {
        put("board.txt", c.text);
        const tool_result r = run({"check", "board.txt"});
        EXPECT_EQ(r.status, 1) << c.text;
        // rfind with position 0 can match only at the very start, so this tests for a prefix
        // without searching the rest.
        EXPECT_EQ(r.out.rfind(c.report, 0), 0u) << c.text << r.out;
    }
}

// The lint applies nothing: no update trace, no inconsistency report, and the file
// stays as it was.
TEST_F(ToolCheck, ChangesNothing)
{
    // Both lines are valid and would change the item if they were applied, so an update or an
    // inconsistency would have something to show.
    const std::string text = "CHAR CFG_ID_DATAPATH_MODE = 3;\nCHAR CFG_ID_DATAPATH_MODE = 4;\n";
    put("lint.txt", text);
    // Start-up is given a file that does not exist, so it has no values of its own to trace. With
    // debug_level=11 the traces are switched on, and one found below could come only from the
    // lint.
    const tool_result r = run({"scfg_file=none.txt", "debug_level=11", "check", "lint.txt"});
    // A repeated item counts as a finding, so the status is 1 although both lines would load.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "lint.txt:1: DATAPATH_MODE is set again at line 2, which wins\n");
    EXPECT_EQ(r.err.find("update:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("inconsistent"), std::string::npos) << r.err;
    EXPECT_EQ(contents("lint.txt"), text);
}

TEST_F(ToolCheck, MissingFileIsReported)
{
    // The message counted below is a <6> one, which the default voice hides, so -v is needed.
    const tool_result r = run({"-v", "scfg_file=none.txt", "check", "none.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "none.txt: not loaded: start-up would apply nothing from it\n");
    const lines log = r.err_lines();
    // The count is 2 because none.txt is opened once by start-up and once by the lint.
    EXPECT_EQ(std::count(log.begin(), log.end(), "<6>Open file failed"), 2) << r.err;
}

TEST_F(ToolCheck, BundledExampleIsClean)
{
    // The text file and the device tree hang from two different roots, so each path starts from
    // its own macro.
    const std::string examples = std::string(VUZARAD_SOURCE_FIXTURES) + "/../../examples";
    const std::string dtb = std::string(VUZARAD_FIXTURES) + "/../../examples/board.dtb";
    const std::string file = examples + "/board.txt";
    // The example is the start-up file and the linted file at once, so it has to load without
    // complaint as well as pass the lint.
    const tool_result r = run({"scfg_file=" + file, "--dtb", dtb, "check", file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("<4>"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("<7>"), std::string::npos) << r.err;

    // The dump shows that the values really arrived: the text keeps its blank and its quotes. The
    // searches begin at " = " and so do not depend on the item's name or type.
    const tool_result dump = run({"scfg_file=" + file, "--dtb", dtb, "dump"});
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.out.find(" = \"SFU-1G r2\";\n"), std::string::npos);
    EXPECT_NE(dump.out.find(" = 00:1a:7e:42:10:00;\n"), std::string::npos);
}

} // namespace
