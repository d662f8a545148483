// SPDX-License-Identifier: GPL-2.0-only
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

// Adds nothing to its base: `put`, `run` and `contents`, which the tests call unqualified, are
// inherited from `tool_test`. GoogleTest builds a new fixture object for every test, so no member
// state passes from one test to the next, while the steps inside one test share the files they
// wrote.
class ToolCheck : public test_support::tool_test {};

// Clean means two things here, exit status 0 and an empty standard output. The status alone would
// not prove it, because some warnings leave it at 0, as the control-byte test further down shows.
TEST_F(ToolCheck, CleanFilesGiveNoReport)
{
    // The text with a NUL needs its `s` suffix: the suffix operator receives the literal's length,
    // whereas a plain conversion from `const char *` would stop at the `\0` and drop both
    // statements behind it. The suffix covers the two adjacent literals, which the compiler joins
    // first. In that text the NUL stands between two complete statements, which is why it earns no
    // report.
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
        // Every round puts its text under the same name, so a round must run the tool before the
        // next `put`. `PrintToString` in the messages below shows line ends and NUL bytes as
        // escapes, which tells the cases apart on a failure.
        put("board.txt", text);
        const tool_result r = run({"check", "board.txt"});
        EXPECT_EQ(r.status, 0) << ::testing::PrintToString(text) << r.out;
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(text);
    }
}

// Mixes the kinds of trouble in one file to show how they affect each other: repeated items,
// skipped lines, a statement that stops the load, and what is then said of the lines behind it.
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
                  "board.txt:2: warning: DATAPATH_MODE is set again at line 8, which wins",
                  "board.txt:3: error: no such item \"CFG_ID_NOPE\": start-up skips this line",
                  "board.txt:4: error: value \"300\" refused by the CHAR item WAN_PORT_ID: start-up "
                  "skips this line; WAN_PORT_ID takes a number from 0 to 255 (decimal, 0x "
                  "hexadecimal or 0 octal)",
                  "board.txt:5: warning: DATAPATH_MODE is set again at line 8, which wins",
                  "board.txt:9: error: format error (no ';' ends the statement): start-up stops "
                  "loading the file here, and no later line is applied",
                  "board.txt:10: error: never applied: start-up stops loading the file at line 9",
                  "board.txt:12: error: never applied: start-up stops loading the file at line 9",
                  "board.txt:12: error: Unknown cfg type \"FLOAT\" (the types are CHAR, INT, STRING, "
                  "MAC, CHAR-ARRAY, INT-ARRAY): start-up would stop loading the file here too",
              }));
}

// Each mistake alone in a file, and its one report.
TEST_F(ToolCheck, EachMistakeGetsItsReport)
{
    // `line` is one statement without its line feed, which the loop adds. `report` is what follows
    // the file name, line number and severity; the loop puts those in front, so a case must not
    // spell them out.
    struct mistake {
        std::string line;
        std::string report;
    };
    // This text and `skips` do double duty: they complete the expected reports, and the loop
    // searches for them to decide between error and warning. A case that words the same outcome
    // differently would be expected as a warning.
    const std::string stops =
        ": start-up stops loading the file here, and no later line is applied";
    const std::string skips = ": start-up skips this line";
    // The cases are grouped by what becomes of the line: the load stops, the line is skipped, or a
    // value is stored that differs from what the line seems to say. Two readings need care.
    // INTEGER begins with INT, so the type matches and "EGER", the blanks and the real name
    // together become the item name. A leading 0 means octal: 010 is 8 and 011 is 9, while 08 is
    // no number at all and is refused.
    const mistake cases[] = {
        // Refused by the grammar, with what is missing.
        {"INT CFG_ID_BATTERY_BACKUP = 1", "format error (no ';' ends the statement)" + stops},
        {"INT CFG_ID_BATTERY_BACKUP 1;",
         "format error (no '=' between the name and the value)" + stops},
        {"STRING CFG_ID_ETH_INTF0_NAME = \"a#b\";",
         "format error ('#' starts a comment before the ';' that would end the statement)" + stops},
        {"STRING CFG_ID_ETH_INTF0_NAME = \"a[b\";",
         "format error ('[' starts a comment before the ';' that would end the statement)" + stops},
        {"STRING CFG_ID_ETH_INTF0_NAME = \"ab;",
         "format error (a double quote is not closed before the ';')" + stops},
        {"INT CFG_ID_BATTERY_BACKUP = {1;",
         "format error (a '{' is not closed before the ';', or a '}' comes before its '{')" +
             stops},
        {"int CFG_ID_BATTERY_BACKUP = 1;",
         "Unknown cfg type \"int\" (did you mean INT? the types are CHAR, INT, STRING, MAC, "
         "CHAR-ARRAY, INT-ARRAY)" +
             stops},
        {"FLOAT CFG_ID_X = 1;",
         "Unknown cfg type \"FLOAT\" (the types are CHAR, INT, STRING, MAC, CHAR-ARRAY, "
         "INT-ARRAY)" +
             stops},
        // Skipped by start-up.
        {"INTEGER     CFG_ID_BATTERY_BACKUP = 1;",
         "no such item \"EGER     CFG_ID_BATTERY_BACKUP\" (the type word \"INTEGER\" is no "
         "type: start-up reads INT and takes the rest as the name; the types are CHAR, INT, "
         "STRING, MAC, CHAR-ARRAY, INT-ARRAY)" +
             skips},
        {"MAC CFG_ID_mac_address = 00:11:22:33:44:55;",
         "no such item \"CFG_ID_mac_address\" (did you mean CFG_ID_MAC_ADDRESS?)" + skips},
        {"CHAR CFG_ID_DATAPATH_MODE = 08;",
         "value \"08\" refused by the CHAR item DATAPATH_MODE" + skips +
             "; DATAPATH_MODE takes a number from 0 to 255 (decimal, 0x hexadecimal or 0 "
             "octal); \"08\" starts with 0, which makes it octal, and 8 and 9 are no octal "
             "digits"},
        // Stored otherwise than the line says.
        {"STRING CFG_ID_MODEL_NAME = SFU 1G r2;",
         "MODEL_NAME: the blanks outside double quotes are removed: start-up stores "
         "\"SFU1Gr2\"; put the text between double quotes to keep them"},
        {"STRING CFG_ID_ETH_INTF0_NAME = lan\t0;",
         "ETH_INTF0_NAME: the tab outside double quotes is removed: start-up stores \"lan0\"; "
         "put the text between double quotes to keep it"},
        {"STRING CFG_ID_MODEL_NAME = \"abcdefghijklmnopqrstuvwxyz\";",
         "MODEL_NAME: the text is 26 characters, but MODEL_NAME holds 16: start-up stores "
         "\"abcdefghijklmnop\""},
        {"CHAR-ARRAY CFG_ID_HW_VERSION = {1, 2, 3, 4, 5};",
         "HW_VERSION: 5 elements for HW_VERSION, which holds 4: start-up ignores the last 1 "
         "and stores {0x1,0x2,0x3,0x4}"},
        {"INT-ARRAY CFG_ID_NI0_DRV_INIT = {1, 2, 3, 4};",
         "NI0_DRV_INIT: 4 elements for NI0_DRV_INIT, which holds 3: start-up ignores the last 1 "
         "and stores {0x1,0x2,0x3}"},
        {"MAC CFG_ID_MAC_ADDRESS = 00:11:22:33:44:55:66;",
         "MAC_ADDRESS: only six groups are read, and \":66\" is ignored: start-up stores "
         "00:11:22:33:44:55"},
        {"CHAR CFG_ID_DATAPATH_MODE = 010;",
         "DATAPATH_MODE: \"010\" starts with 0, so start-up reads it as octal: it stores 8, not "
         "10"},
        {"CHAR-ARRAY CFG_ID_API_VERSION = {1, 011};",
         "API_VERSION: \"011\" starts with 0, so start-up reads it as octal (element 2): it "
         "stores 9, not 11"},
        {"INT CFG_ID_BATTERY_BACKUP = 1 2;",
         "BATTERY_BACKUP: the blank inside \"1 2\" is removed: start-up reads one number, 12"},
        {"CHAR CFG_ID_BATTERY_BACKUP = 1;",
         "the line says CHAR, but BATTERY_BACKUP is INT: start-up parses the value as INT"},
    };
    for (const mistake &c : cases) {
        put("board.txt", c.line + "\n");
        const tool_result r = run({"check", "board.txt"});
        // These warnings set the status to 1 just as errors do: a value that is stored differently
        // from its line counts as a finding even though the line is applied.
        EXPECT_EQ(r.status, 1) << c.line;
        // Start-up does not apply what it refuses or skips: an error; the rest a warning.
        const bool applied = c.report.find(stops) == std::string::npos &&
                             c.report.find(skips) == std::string::npos;
        // Puts the severity together from `applied`. The report for "SFU 1G r2" contains neither
        // `stops` nor `skips`, so it is expected as a warning; the one for "08" contains `skips`
        // in its middle, so it is expected as an error. The search therefore has to cover the
        // whole report and not just its end.
        EXPECT_EQ(r.out_lines(),
                  lines{"board.txt:1: " + std::string(applied ? "warning: " : "error: ") +
                        c.report})
            << c.line;
    }
}

// What start-up passes without a word though it does not do what the line says.
TEST_F(ToolCheck, SilentMisreadingsAreReported)
{
    // Unlike the struct of the test before, `text` is the complete file content with its own line
    // feeds, and `report` is the complete output line with file name, line number and severity.
    // Some texts have two lines or hold a NUL, so the loop adds nothing.
    struct mistake {
        std::string text;
        std::string report;
    };
    const std::string octal = " starts with 0, so start-up reads it as octal";
    // The octal cases sit at the edges of 32 bits. 020000000000 is 2 * 8^10 = 2147483648,
    // 037777777777 is 2^32 - 1 = 4294967295, and 017777777777 is 2^31 - 1 = 2147483647. Read as
    // decimal, the same digits exceed 4294967295, so the "not ..." half of the report has to be
    // produced without a 32-bit number. The last text needs the `s` suffix to keep what follows
    // its NUL.
    const mistake cases[] = {
        {"INT CFG_ID_POTS_PORT_NUM = 1; INT CFG_ID_DOWNSTREAM_PE_ID = 3;\n",
         "board.txt:1: warning: a second statement on the line, \"INT CFG_ID_DOWNSTREAM_PE_ID = 3;\": "
         "start-up applies only the first statement of a line and ignores the rest; put it on "
         "a line of its own"},
        {"CHAR CFG_ID_DATAPATH_MODE = 0x3; garbage here\n",
         "board.txt:1: warning: text after the ';', \"garbage here\": start-up ignores it; start a "
         "comment with '#' if it is one"},
        {"STRING CFG_ID_ETH_INTF0_NAME = {wan0;\n",
         "board.txt:1: warning: ETH_INTF0_NAME: a STRING keeps its braces (and this '{' is not closed): "
         "start-up stores \"{wan0\""},
        // Octal readings whose decimal reading does not fit in 32 bits.
        {"INT CFG_ID_BATTERY_BACKUP = 020000000000;\n",
         "board.txt:1: warning: BATTERY_BACKUP: \"020000000000\"" + octal +
             ": it stores 2147483648, not 20000000000"},
        {"INT CFG_ID_BATTERY_BACKUP = +037777777777;\n",
         "board.txt:1: warning: BATTERY_BACKUP: \"+037777777777\"" + octal +
             ": it stores 4294967295, not 37777777777"},
        {"INT-ARRAY CFG_ID_NI0_DRV_INIT = 1,017777777777,3;\n",
         "board.txt:1: warning: NI0_DRV_INIT: \"017777777777\"" + octal +
             " (element 2): it stores 2147483647, not 17777777777"},
        {"\xef\xbb\xbf# board\nCHAR CFG_ID_DATAPATH_MODE = 3;\n",
         "board.txt:1: error: format error (the file begins with a UTF-8 byte-order mark, EF BB BF, "
         "which start-up reads as the start of a statement: save the file without it): "
         "start-up stops loading the file here, and no later line is applied"},
        {"CHAR CFG_ID_DATAPATH_MODE = 3; # a\0b\n"s,
         "board.txt:1: error: format error (a NUL byte in the comment before ends that line for "
         "start-up, which reads the text behind the NUL, \"b\", as a statement of its own): "
         "start-up stops loading the file here, and no later line is applied"},
    };
    for (const mistake &c : cases) {
        put("board.txt", c.text);
        const tool_result r = run({"check", "board.txt"});
        EXPECT_EQ(r.status, 1) << c.text;
        const lines out = r.out_lines();
        EXPECT_NE(std::find(out.begin(), out.end(), c.report), out.end()) << c.text << r.out;
    }
    // set takes the one octal rule too.
    for (const char *value : {"020000000000", "+010"}) {
        // A sign in front does not hide the leading 0: "+010" must be noticed as well as
        // "020000000000". `set` is expected to complain on standard error, whereas `check` writes
        // its reports to standard output, hence `r.err` here.
        const tool_result r = run({"scfg_file=board.txt", "set", "BATTERY_BACKUP", value});
        EXPECT_EQ(r.status, 1) << value;
        EXPECT_NE(r.err.find("reads it as octal"), std::string::npos) << r.err;
    }
    // For an array the message must also say which element is meant. Elements are counted from 1,
    // so 017777777777, between 1 and 3, is element 2.
    const tool_result array = run({"scfg_file=board.txt", "set", "NI0_DRV_INIT", "1,017777777777,3"});
    EXPECT_EQ(array.status, 1);
    EXPECT_NE(array.err.find("(element 2)"), std::string::npos) << array.err;
}

// What needs no report: values that start-up stores as the line says them.
TEST_F(ToolCheck, FaithfulValuesGiveNoReport)
{
    // Close neighbours of the mistakes above, to keep the lint from reporting too much. The model
    // name with blanks is quoted here; 16 letters fit where 26 do not; two or four elements pass
    // where five are too many; and 07 is 7 in octal and decimal alike, while 010 is not 10.
    const std::string clean[] = {
        "STRING CFG_ID_MODEL_NAME = \"SFU 1G r2\";",
        "STRING CFG_ID_MODEL_NAME = \"abcdefghijklmnop\";", // exactly the item's 16 bytes
        "STRING CFG_ID_MODEL_NAME =   SFU-1G  ;",           // blanks around the value only
        "CHAR-ARRAY CFG_ID_HW_VERSION = { 1 , 2 , 3 , 4 };",
        "CHAR-ARRAY CFG_ID_HW_VERSION = {1, 2};", // missing elements are zeros, by design
        "CHAR CFG_ID_DATAPATH_MODE = 07;",        // octal, but the same number
        "CHAR CFG_ID_DATAPATH_MODE = 0;",
        "CHAR CFG_ID_DATAPATH_MODE = 0x10;",
        "MAC CFG_ID_MAC_ADDRESS = 00:1A:7E:00:00:01;",
    };
    for (const std::string &line : clean) {
        put("board.txt", line + "\n");
        const tool_result r = run({"check", "board.txt"});
        EXPECT_EQ(r.status, 0) << line;
        EXPECT_EQ(r.out, "") << line;
    }
}

// The file of a tired engineer: every mistake in one run, also those behind the
// line that stops the load.
TEST_F(ToolCheck, EveryMistakeInOneRun)
{
    put("board.txt", "STRING CFG_ID_MODEL_NAME = SFU 1G r2;\n"          // 1
                     "CHAR CFG_ID_DATAPATH_MODE = 010;\n"               // 2
                     "INT CFG_ID_BATTERY_BACKUP = 1\n"                  // 3: stops the load
                     "MAC CFG_ID_MAC_ADDRESS = 00:11:22:33:44:55:66;\n" // 4
                     "# a comment\n"                                    // 5
                     "int CFG_ID_POTS_PORT_NUM = 1;\n"                  // 6
                     "MAC CFG_ID_mac_address = 00:11:22:33:44:55;\n");  // 7
    const tool_result r = run({"check", "board.txt"});
    EXPECT_EQ(r.status, 1);
    const std::string never = "never applied: start-up stops loading the file at line 3";
    EXPECT_EQ(r.out_lines(),
              (lines{
                  "board.txt:1: warning: MODEL_NAME: the blanks outside double quotes are removed: "
                  "start-up stores \"SFU1Gr2\"; put the text between double quotes to keep them",
                  "board.txt:2: warning: DATAPATH_MODE: \"010\" starts with 0, so start-up reads it as "
                  "octal: it stores 8, not 10",
                  "board.txt:3: error: format error (no ';' ends the statement): start-up stops loading "
                  "the file here, and no later line is applied",
                  "board.txt:4: error: " + never,
                  "board.txt:4: error: MAC_ADDRESS: only six groups are read, and \":66\" is ignored: "
                  "start-up stores 00:11:22:33:44:55",
                  "board.txt:6: error: " + never,
                  "board.txt:6: error: Unknown cfg type \"int\" (did you mean INT? the types are CHAR, "
                  "INT, STRING, MAC, CHAR-ARRAY, INT-ARRAY): start-up would stop loading the "
                  "file here too",
                  "board.txt:7: error: " + never,
                  "board.txt:7: error: no such item \"CFG_ID_mac_address\" (did you mean "
                  "CFG_ID_MAC_ADDRESS?): start-up would skip this line",
              }));
}

// A NUL byte ends a line for start-up, not for an editor: reports give the editor's
// line numbers.
TEST_F(ToolCheck, LinesAreNumberedAsAnEditorNumbersThem)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\0INT CFG_ID_NOPE = 1;\n"
                     "CHAR CFG_ID_NOPE_TOO = 1;\n"s);
    EXPECT_EQ(run({"check", "board.txt"}).out_lines(),
              (lines{"board.txt:1: error: no such item \"CFG_ID_NOPE\": start-up skips this line",
                     "board.txt:2: error: no such item \"CFG_ID_NOPE_TOO\": start-up skips this line"}));
}

// A NUL byte inside a statement ends a line as a line feed does: the statement's
// first part has no ';', and the rest no type word.
TEST_F(ToolCheck, NulByteInsideAStatementIsNamed)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE\0 = 3;\n"s);
    const tool_result r = run({"check", "board.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out_lines(),
              (lines{"board.txt:1: error: format error (a NUL byte ends the line before its ';'): "
                     "start-up stops loading the file here, and no later line is applied",
                     "board.txt:1: error: never applied: start-up stops loading the file at line 1",
                     "board.txt:1: error: Unknown cfg type (no type word begins the statement; the "
                     "types are CHAR, INT, STRING, MAC, CHAR-ARRAY, INT-ARRAY): start-up would "
                     "stop loading the file here too"}));
}

// One control byte does not blind the lint: every line is still linted, and the
// bytes are named apart, which and where.
TEST_F(ToolCheck, ControlBytesAreNamedAndEveryLineIsStillLinted)
{
    // The character behind each hexadecimal escape matters, as such an escape runs on for as long
    // as hex digits follow. Here a blank and a `[` end the two escapes.
    put("board.txt", "# board\x01 info\n"
                     "CHAR CFG_ID_DATAPATH_MODE = 3;\n"
                     "INT CFG_ID_NOPE = 1; # \x1b[2J\n"
                     "CHAR CFG_ID_WAN_PORT_ID = 2;\n");
    const tool_result r = run({"check", "board.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out_lines(),
              (lines{"board.txt: warning: holds 2 control bytes that no configuration text needs "
                     "(\\x01 \\x1b): \\x01 at line 1 column 8, \\x1b at line 3 column 24; "
                     "start-up reads them as text, and an editor or a terminal may not show them",
                     "board.txt:3: error: no such item \"CFG_ID_NOPE\": start-up skips this line"}));
    // Alone, the control bytes are a warning: the file applies as it stands.
    put("board.txt", "# board\x01 info\nCHAR CFG_ID_DATAPATH_MODE = 3;\n");
    EXPECT_EQ(run({"check", "board.txt"}).status, 0);

    // The literal is split after \x7f because E is a hex digit and would otherwise be taken into
    // the escape. The `s` suffix keeps the NUL bytes and what follows them.
    put("board.bin", "\x7f"
                     "ELF\x01\x01\x01\0\0\0\0\n\x02\0\x28\0\n\x01"s);
    const tool_result binary = run({"check", "board.bin"});
    EXPECT_EQ(binary.status, 1);
    // This has to be an ASSERT: with fewer than two lines, the index 1 below would read past the
    // end of the vector. That index skips the first line, which is where the control-byte warning
    // stood in the text case above.
    ASSERT_GE(binary.out_lines().size(), 2u) << binary.out;
    EXPECT_EQ(binary.out_lines()[1], "board.bin:1: error: format error (a NUL byte ends the line "
                                     "before its ';'): start-up stops loading the file here, and "
                                     "no later line is applied");
}

TEST_F(ToolCheck, DeviceTreeOverridesAreLintedToo)
{
    // Both lines are sound, so what is reported must come from the device tree. WAN_PORT_ID has an
    // override there and gets a warning; BATTERY_BACKUP has none and stays silent.
    put("board.txt", "CHAR CFG_ID_WAN_PORT_ID = 2;\nINT CFG_ID_BATTERY_BACKUP = 0;\n");
    const std::string dtb = test_support::fixture_dtb("tool_lint_overrides");
    const tool_result r = run({"--dtb", dtb, "check", "board.txt"});
    EXPECT_EQ(r.status, 1);
    const std::string p = dtb + ": property ";
    // The board file's lines come first, then the tree's properties. A property may name its item
    // with or without `CFG_ID_`, so WAN_PORT_ID and CFG_ID_WAN_PORT_ID are one item set twice, and
    // the first of them is warned about. Values follow stricter rules than in the file: "{1,2}" is
    // refused because a property's text is taken with its braces, though a statement may write its
    // array that way.
    EXPECT_EQ(r.out_lines(),
              (lines{
                  "board.txt:1: warning: WAN_PORT_ID: the device tree's property CFG_ID_WAN_PORT_ID "
                  "overrides this line at start-up",
                  p + "no-value: error: has no value: start-up skips it",
                  p + "empty: error: holds the empty text: start-up skips it",
                  p + "MODEL_NAME: warning: is not one string: of its 4 bytes, a NUL ends the first 0 (a "
                      "number cell, or a list of strings): start-up reads only \"\"",
                  p + "ETH_INTF0_NAME: error: is no NUL-terminated string (2 bytes without a NUL): "
                      "start-up refuses it",
                  p + "PON_VENDOR_ID: warning: the text is 8 characters, but PON_VENDOR_ID holds 4: "
                      "start-up stores \"abcd\"",
                  p + "CFG_ID_MAC_ADDRESS: warning: MAC_ADDRESS: only six groups are read, and \":66\" is "
                      "ignored: start-up stores 00:11:22:33:44:55",
                  p + "DATAPATH_MODE: warning: \"010\" starts with 0, so start-up reads it as octal: it "
                      "stores 8, not 10",
                  p + "mac_address: error: no such item \"mac_address\" (did you mean MAC_ADDRESS?): "
                      "start-up skips it",
                  p + "API_VERSION: error: value \"{1,2}\" refused by the CHAR-ARRAY item API_VERSION: "
                      "start-up skips it; API_VERSION takes up to 2 numbers from 0 to 255, "
                      "separated by ',' (decimal, 0x hexadecimal or 0 octal), and a property's "
                      "text is taken as it stands, without braces or quotes",
                  p + "HW_VERSION: warning: 5 elements for HW_VERSION, which holds 4: start-up ignores the "
                      "last 1 and stores {0x1,0x2,0x3,0x4}",
                  p + "WAN_PORT_ID: warning: WAN_PORT_ID is set again by property CFG_ID_WAN_PORT_ID, which "
                      "wins",
              }));
}

// A tree without the store's node is a board without overrides: a warning.  A
// store node from which start-up takes nothing refuses the tree.
TEST_F(ToolCheck, DeviceTreeWhoseOverridesNeverApplyIsRefused)
{
    put("board.txt", "CHAR CFG_ID_WAN_PORT_ID = 2;\n");
    struct tree {
        std::string fixture;
        int status;
        std::string line; // after "DTB: "
    };
    // The first two trees both lack "/ax-scfg" at the root, yet their status differs. A node of
    // that name elsewhere shows that overrides were present and would be lost, an error; with no
    // such node there is nothing to lose, a warning with status 0.
    const tree cases[] = {
        {"startup_misplaced", 1,
         "error: no \"/ax-scfg\" node: start-up takes no overrides from it (a node named ax-scfg "
         "stands at /board/ax-scfg; only the one at the root counts)"},
        {"host_dt_tree", 0, "warning: no \"/ax-scfg\" node: start-up takes no overrides from it"},
        {"startup_incompatible", 1,
         "error: the \"/ax-scfg\" node is not compatible with \"velmora,ax-scfg\": start-up takes no "
         "overrides from it"},
        {"startup_no_options", 1,
         "error: no \"options\" node under \"/ax-scfg\": start-up takes no overrides from it"},
    };
    for (const tree &c : cases) {
        const std::string dtb = test_support::fixture_dtb(c.fixture);
        const tool_result r = run({"--dtb", dtb, "check", "board.txt"});
        EXPECT_EQ(r.status, c.status) << c.fixture;
        // Comparing the whole output also shows that the board file adds nothing: its WAN_PORT_ID
        // line must not be called overridden when the tree's overrides do not apply.
        EXPECT_EQ(r.out, dtb + ": " + c.line + "\n") << c.fixture;
    }
}

// The lint applies nothing: no update trace, no inconsistency report, and the file
// stays as it was.
TEST_F(ToolCheck, ChangesNothing)
{
    const std::string text = "CHAR CFG_ID_DATAPATH_MODE = 3;\nCHAR CFG_ID_DATAPATH_MODE = 4;\n";
    put("lint.txt", text);
    // The linted file is not the one named by `scfg_file`, so a trace of applied values could come
    // just from the lint itself. Setting one item twice gives the lint something to find and would
    // give an applying run two values to store.
    const tool_result r = run({"scfg_file=none.txt", "debug_level=11", "check", "lint.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "lint.txt:1: warning: DATAPATH_MODE is set again at line 2, which wins\n");
    EXPECT_EQ(r.err.find("update:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("inconsistent"), std::string::npos) << r.err;
    EXPECT_EQ(contents("lint.txt"), text);
}

TEST_F(ToolCheck, MissingFileIsReported)
{
    const tool_result r = run({"-v", "scfg_file=none.txt", "check", "none.txt"});
    EXPECT_EQ(r.status, 1);
    // With no file there is no line to point at, so the report carries the file name alone and
    // gives the system's reason in brackets.
    EXPECT_EQ(r.out,
              "none.txt: error: not loaded (No such file or directory): start-up would apply nothing "
              "from it\n");
    const lines log = r.err_lines();
    // Two messages are expected because none.txt is named in two roles, as the tool's own
    // configuration file and as the file to check. `std::count` compares whole lines, so the "<6>"
    // prefix is part of the match.
    EXPECT_EQ(std::count(log.begin(), log.end(), "<6>Open file failed"), 2) << r.err;
}

TEST_F(ToolCheck, BundledExampleIsClean)
{
    // The example's two halves are reached from different roots: board.txt through
    // VUZARAD_SOURCE_FIXTURES and board.dtb through VUZARAD_FIXTURES. Both paths climb two levels
    // to an `examples` directory, so moving either fixture directory breaks this test.
    const std::string examples = std::string(VUZARAD_SOURCE_FIXTURES) + "/../../examples";
    const std::string dtb = std::string(VUZARAD_FIXTURES) + "/../../examples/board.dtb";
    const std::string file = examples + "/board.txt";
    const tool_result r = run({"scfg_file=" + file, "--dtb", dtb, "check", file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.err.find("<4>"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("<7>"), std::string::npos) << r.err;

    // A clean lint does not show that values arrive, so the same file and tree are also dumped.
    // The blank in the model name must survive, and the MAC address is expected in lower-case hex
    // digits.
    const tool_result dump = run({"scfg_file=" + file, "--dtb", dtb, "dump"});
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.out.find(" = \"SFU-1G r2\";\n"), std::string::npos);
    EXPECT_NE(dump.out.find(" = 00:1a:7e:42:10:00;\n"), std::string::npos);
}

// Start-up takes the first "options" node from "/ax-scfg" on; one that is not its
// child is applied, and pointed out with a warning that leaves the status alone.
TEST_F(ToolCheck, WarnsOfOverridesFromAnOptionsNodeOutsideTheScfgNode)
{
    put("board.txt", "CHAR CFG_ID_WAN_PORT_ID = 3;\n");
    // Builds the complete expected output with its final line feed, as it is compared with all of
    // `r.out` below. A second report, of whatever kind, would therefore fail the test.
    const auto warning = [](const std::string &dtb, const char *path) {
        return dtb + ": warning: the overrides come from " + path +
               ", which is not a child of \"/ax-scfg\"\n";
    };
    const std::string elsewhere = test_support::fixture_dtb("startup_options_elsewhere");
    const std::string nested = test_support::fixture_dtb("startup_options_nested");
    for (const auto &[dtb, out] :
         {std::pair{elsewhere, warning(elsewhere, "/i2c/options")},
          std::pair{nested, warning(nested, "/ax-scfg/settings/options")}}) {
        SCOPED_TRACE(dtb);
        const tool_result r = run({"scfg_file=board.txt", "--dtb", dtb, "check", "board.txt"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out);
    }
    for (const char *child : {"startup_overrides", "startup_odd_values"}) {
        SCOPED_TRACE(child);
        // For trees whose "options" node is in its proper place, just the absence of this warning
        // is checked. The status and other reports are left open, so these fixtures may hold
        // values that the lint complains about.
        const tool_result r = run({"scfg_file=board.txt", "--dtb", test_support::fixture_dtb(child),
                                   "check", "board.txt"});
        EXPECT_EQ(r.out.find("which is not a child"), std::string::npos) << r.out;
    }
}

} // namespace
