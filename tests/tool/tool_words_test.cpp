// SPDX-License-Identifier: GPL-2.0-only
// The tool's default voice: the answer alone on a clean file, the kernel log's
// warnings and errors, and one line of the tool's own words for every failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using namespace std::string_literals;
using test_support::tool_result;
using lines = std::vector<std::string>;

// Runs each case through the real command line and compares standard output, standard error and
// exit status. A test first makes its files with put(), then calls on_board() for runs on
// board.txt, or run() where the command line itself names another file. Files stay between the
// runs of one test, so a later run sees what an earlier one wrote.
class ToolWords : public test_support::tool_test {
protected:
    // Takes the words by value, since it adds one in front and callers pass entries of constant
    // tables that they print afterwards.
    tool_result on_board(std::vector<std::string> args)
    {
        // The parameter goes before everything else, options included: {"--dtb", dtb, "set", ...}
        // runs as scfg_file=board.txt --dtb DTB set ...
        args.insert(args.begin(), "scfg_file=board.txt");
        return run(args);
    }
};

// Standard error is compared whole with the empty text, so a single start-up message on a
// well-formed file fails this test.
TEST_F(ToolWords, CleanFileGivesTheAnswerAlone)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\nSTRING CFG_ID_MODEL_NAME = \"SFU 1G\";\n");
    struct answer {
        std::vector<std::string> args;
        std::string out;
    };
    // The rows share board.txt and depend on their order. The file starts at 3, which get and read
    // show; set stores 4, write then stores 05, and tlv-get of id 4, the same item, prints that 05
    // after the status 0 and the length 1. Moving a row changes what the later ones must expect.
    const answer cases[] = {
        {{"get", "DATAPATH_MODE"}, "0x03\n"},   {{"read", "DATAPATH_MODE"}, "0 03\n"},
        {{"set", "DATAPATH_MODE", "4"}, "0\n"}, {{"write", "DATAPATH_MODE", "05"}, "0\n"},
        {{"tlv-get", "4"}, "0 1 05\n"},         {{"get", "MODEL_NAME"}, "SFU 1G\n"},
    };
    for (const answer &c : cases) {
        const tool_result r = on_board(c.args);
        EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.err, "") << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 0) << ::testing::PrintToString(c.args);
    }
}

// Errors and warnings show, info and debug messages do not; the trace lines and the
// changed-value reports show when debug_level asks for them.
TEST_F(ToolWords, QuietLogKeepsWhatMattersAndWhatWasAskedFor)
{
    // One good line, one with an unknown name and one whose value is above a CHAR's 255. At the
    // default level only the third gives a message; the unknown name passes without one.
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n"
                     "INT CFG_ID_NOPE = 1;\n"
                     "CHAR CFG_ID_WAN_PORT_ID = 300;\n");
    EXPECT_EQ(on_board({"get", "DATAPATH_MODE"}).err_lines(),
              (lines{"<4>ax-scfg: value of CFG_ID_WAN_PORT_ID parse failed"}));
    EXPECT_EQ(on_board({"debug_level=11", "get", "DATAPATH_MODE"}).err_lines(),
              (lines{"<7>DATAPATH_MODE is inconsistent", "update: CFG_ID_DATAPATH_MODE = 0x03 ",
                     "<4>ax-scfg: value of CFG_ID_WAN_PORT_ID parse failed",
                     "read: CFG_ID_DATAPATH_MODE = 0x03 "}));
    // The kernel's message of a refused read gives way to the tool's words.
    const tool_result r = on_board({"read", "DATAPATH_MODE", "0"});
    // Start-up's warning stays, because only the message of the refused read is replaced.
    EXPECT_EQ(r.err_lines(), (lines{"<4>ax-scfg: value of CFG_ID_WAN_PORT_ID parse failed",
                                    "vuzarad: DATAPATH_MODE is 1 byte; LEN 0 is too short"}));
    // With -v the kernel's message of the same refusal is shown. Only its presence is checked, so
    // other lines that -v lets through do not matter.
    const tool_result v = on_board({"-v", "read", "DATAPATH_MODE", "0"});
    EXPECT_NE(v.err.find("<3>ax_scfg_read: scfg error: scfg_id[\"DATAPATH_MODE\"], "
                         "buf[non-NULL], len=[0]\n"),
              std::string::npos)
        << v.err;
}

// Each case is run twice: without --strict the command goes on with the built-in value and exits
// 0, with --strict the same words come with status 1 and no answer.
TEST_F(ToolWords, UnloadedFileIsNamedWithItsReason)
{
    std::filesystem::create_directory(path("adir"));
    // The literal is split because a \x escape takes every hexadecimal digit after it, and the E
    // of ELF is one. The s suffix makes a std::string of the full 15 bytes; a plain literal turned
    // into a string would end at the first NUL, after 7.
    put("binary.txt", "\x7f"
                      "ELF\x01\x01\x01\0\0\0\0CHAR"s);
    // The only statement lacks its ';', so its 3 is not applied and get must print the default
    // 0x01, as for a file that is missing.
    put("stops.txt", "CHAR CFG_ID_DATAPATH_MODE = 3\n");
    struct unloaded {
        std::string file;
        std::string words;
    };
    // A vector that is not const, because the unreadable file is added below only when the user
    // running the test is bound by file permissions.
    std::vector<unloaded> cases = {
        {"none.txt", "vuzarad: none.txt not loaded: No such file or directory; the built-in "
                     "defaults stand"},
        {"adir", "vuzarad: adir not loaded: Is a directory; the built-in defaults stand"},
        {"binary.txt", "vuzarad: binary.txt is not a text file: start-up stopped at its first "
                       "line that is no statement; the built-in defaults stand"},
        {"stops.txt", "vuzarad: stops.txt:1: format error (no ';' ends the statement): start-up "
                      "stopped loading the file here and applied no later line (vuzarad check "
                      "stops.txt lints every line)"},
    };
    // A superuser reads any file.
    if (geteuid() != 0) {
        // The file is written before its permissions are taken away; the other order would leave
        // nothing that put() could write to.
        put("locked.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
        std::filesystem::permissions(path("locked.txt"), std::filesystem::perms::none);
        cases.push_back({"locked.txt", "vuzarad: locked.txt not loaded: Permission denied; the "
                                       "built-in defaults stand"});
    }
    for (const unloaded &c : cases) {
        const tool_result r = run({"scfg_file=" + c.file, "get", "DATAPATH_MODE"});
        EXPECT_EQ(r.status, 0) << c.file;
        EXPECT_EQ(r.out, "0x01\n") << c.file;
        const lines err = r.err_lines();
        // Start-up may log lines before the tool's own, so only the last one is compared. The
        // check for an empty list must stop the test, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(err.empty()) << c.file;
        EXPECT_EQ(err.back(), c.words) << c.file;

        const tool_result strict = run({"--strict", "scfg_file=" + c.file, "get", "DATAPATH_MODE"});
        EXPECT_EQ(strict.status, 1) << c.file;
        EXPECT_EQ(strict.out, "") << c.file;
        ASSERT_FALSE(strict.err_lines().empty()) << c.file;
        EXPECT_EQ(strict.err_lines().back(), c.words) << c.file;
    }
    // The catalogue and the lint of another file do not depend on it.
    EXPECT_EQ(run({"--strict", "scfg_file=none.txt", "list"}).status, 0);
    // With a device tree given, the end of the message changes: the values left standing are then
    // the defaults together with the tree's overrides.
    const tool_result with_tree = run(
        {"scfg_file=none.txt", "--dtb", test_support::fixture_dtb("startup_overrides"), "load"});
    EXPECT_NE(with_tree.err.find("; the built-in defaults and the device tree's overrides stand"),
              std::string::npos)
        << with_tree.err;
}

// One failing command line. The field out is the whole of standard output: a failing operation's
// own number, or nothing when no operation reported one. That number is separate from status, the
// exit code of the process.
struct worded_case {
    std::vector<std::string> args;
    std::string out;
    int status;
    std::string words; // the last line of standard error
};

// The printed number depends on the command as well as the fault: an unknown name gives 1 from
// read and set but 2 from write, while the exit status is 1 for all three.
TEST_F(ToolWords, EveryFailureSaysWhy)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    // Exit status 2 marks lengths that contradict each other, even where the item could be filled:
    // "write DATAPATH_MODE 07 2" has the one byte needed, but LEN promises two. In "tlv-set 456 2
    // 0011" LEN and HEX agree and only the item's 6 bytes are not reached, so the operation itself
    // refuses with 2 and the exit status is 1. Id 581 is the first past the last valid one, 580.
    const worded_case cases[] = {
        {{"get", "mac_address"},
         "",
         1,
         "vuzarad: no item is named 'mac_address'; did you mean MAC_ADDRESS?"},
        {{"get", "cfg_id_Mac_Address"},
         "",
         1,
         "vuzarad: no item is named 'cfg_id_Mac_Address'; did you mean MAC_ADDRESS?"},
        {{"get", "MAC_ADRESS"},
         "",
         1,
         "vuzarad: no item is named 'MAC_ADRESS'; did you mean MAC_ADDRESS?"},
        {{"get", "QUUX_FROB"}, "", 1, "vuzarad: no item is named 'QUUX_FROB'"},
        {{"get", "581"}, "", 1, "vuzarad: no item has the id 581 (ids run from 0 to 580)"},
        {{"read", "API_VERSION", "1"},
         "1\n",
         1,
         "vuzarad: API_VERSION is 2 bytes; LEN 1 is too short"},
        {{"read", "DATAPATH_MODE", "0"},
         "2\n",
         1,
         "vuzarad: DATAPATH_MODE is 1 byte; LEN 0 is too short"},
        {{"read", "datapath_mode"},
         "1\n",
         1,
         "vuzarad: no item is named 'datapath_mode'; did you mean DATAPATH_MODE?"},
        {{"write", "MAC_ADDRESS", "0011"},
         "2\n",
         1,
         "vuzarad: MAC_ADDRESS is 6 bytes; HEX of 2 bytes is too short"},
        {{"write", "MAC_ADDRESS", "0011", "2"},
         "2\n",
         1,
         "vuzarad: MAC_ADDRESS is 6 bytes; LEN 2 is too short"},
        {{"write", "NOPE", "07"}, "2\n", 1, "vuzarad: no item is named 'NOPE'"},
        {{"write", "ETH_INTF0_NAME", "612362"},
         "2\n",
         1,
         "vuzarad: ETH_INTF0_NAME is 16 bytes; HEX of 3 bytes is too short"},
        {{"set", "DATAPATH_MODE", "300"},
         "5\n",
         1,
         "vuzarad: '300' is not a CHAR value for DATAPATH_MODE: it takes a number from 0 to 255 "
         "(decimal, 0x hexadecimal or 0 octal)"},
        {{"set", "POTS_PORT_NUM", "two"},
         "5\n",
         1,
         "vuzarad: 'two' is not an INT value for POTS_PORT_NUM: it takes a number from 0 to "
         "4294967295 (decimal, 0x hexadecimal or 0 octal)"},
        {{"set", "MAC_ADDRESS", "00:11"},
         "5\n",
         1,
         "vuzarad: '00:11' is not a MAC value for MAC_ADDRESS: it takes six pairs of hexadecimal "
         "digits joined by ':', as 00:1a:7e:00:00:01"},
        {{"set", "ETH_INTF0_NAME", "a#b"},
         "",
         1,
         "vuzarad: ETH_INTF0_NAME: the configuration file cannot hold a text with '\"', '#', "
         "'[', ';' or a line feed; nothing was written"},
        {{"set", "mac_address", "00:11:22:33:44:55"},
         "1\n",
         1,
         "vuzarad: no item is named 'mac_address'; did you mean MAC_ADDRESS?"},
        {{"tlv-get", "581"}, "2\n", 1, "vuzarad: no item has the id 581 (ids run from 0 to 580)"},
        {{"tlv-set", "456", "2", "0011"},
         "2\n",
         1,
         "vuzarad: MAC_ADDRESS is 6 bytes; LEN 2 is too short"},
        {{"tlv-set", "581", "1", "07"},
         "2\n",
         1,
         "vuzarad: no item has the id 581 (ids run from 0 to 580)"},
        // A value that a write would store otherwise than it says is wrong input: 1.
        {{"set", "MODEL_NAME", "abcdefghijklmnopqrstuvwxyz"},
         "",
         1,
         "vuzarad: MODEL_NAME not written: the text is 26 characters, but MODEL_NAME holds 16: "
         "a write stores \"abcdefghijklmnop\""},
        {{"set", "DATAPATH_MODE", "010"},
         "",
         1,
         "vuzarad: DATAPATH_MODE not written: \"010\" starts with 0, so a write reads it as "
         "octal: it stores 8, not 10"},
        {{"set", "HW_VERSION", "1,2,3,4,5"},
         "",
         1,
         "vuzarad: HW_VERSION not written: 5 elements for HW_VERSION, which holds 4: a write "
         "ignores the last 1 and stores {0x1,0x2,0x3,0x4}"},
        // HEX that covers less than LEN says is a usage error: nothing starts.
        {{"tlv-set", "456", "6", "0011"},
         "",
         2,
         "vuzarad: LEN 6 says 6 bytes, but HEX gives 2 (see vuzarad --help)"},
        {{"tlv-set", "456", "4294967295", "0011"},
         "",
         2,
         "vuzarad: the write reads MAC_ADDRESS's 6 bytes, but HEX gives 2 (see vuzarad --help)"},
        {{"write", "DATAPATH_MODE", "07", "2"},
         "",
         2,
         "vuzarad: LEN 2 says 2 bytes, but HEX gives 1 (see vuzarad --help)"},
        {{"write", "API_VERSION", "07", "-1"},
         "",
         2,
         "vuzarad: the write reads API_VERSION's 2 bytes, but HEX gives 1 (see vuzarad --help)"},
    };
    for (const worded_case &c : cases) {
        const tool_result r = on_board(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.status, c.status) << shown;
        const lines err = r.err_lines();
        ASSERT_FALSE(err.empty()) << shown;
        EXPECT_EQ(err.back(), c.words) << shown << r.err;
        // Checked after every row: a refused command must leave the file byte for byte as it was,
        // which also lets all rows share the one put() above.
        EXPECT_EQ(contents("board.txt"), "CHAR CFG_ID_DATAPATH_MODE = 3;\n") << shown;
    }
}

// The file keeps the value written, but the next start-up takes the tree's.
TEST_F(ToolWords, WriteWarnsOfADeviceTreeOverride)
{
    const std::string dtb = test_support::fixture_dtb("startup_overrides");
    // An empty file loads without a message. A missing one would add its "not loaded" line and
    // break the exact comparison of standard error below.
    put("board.txt", "");
    const std::string warning = "vuzarad: DATAPATH_MODE is set by the device tree too (property "
                                "DATAPATH_MODE of " +
                                dtb +
                                "): the next start-up takes the device tree's value over "
                                "the file's";
    // The item is given by its short name, its CFG_ID_ name and its id 4; the warning is the same
    // for all three and uses the short name.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"set", "DATAPATH_MODE", "5"},
             {"write", "CFG_ID_DATAPATH_MODE", "05"},
             {"tlv-set", "4", "1", "05"},
         }) {
        std::vector<std::string> with_tree = args;
        with_tree.insert(with_tree.begin(), {"--dtb", dtb});
        const tool_result r = on_board(with_tree);
        EXPECT_EQ(r.status, 0) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "0\n");
        // The override is only a warning: the write has succeeded, so it comes with status 0 and
        // the normal answer.
        EXPECT_EQ(r.err_lines(), lines{warning}) << ::testing::PrintToString(args);
    }
    // An item the tree leaves alone, and the same write without a tree.
    EXPECT_EQ(on_board({"--dtb", dtb, "set", "WAN_PORT_ID", "5"}).err, "");
    EXPECT_EQ(on_board({"set", "DATAPATH_MODE", "5"}).err, "");
}

// No board.txt is made here: the first set has to create it, and the get that follows reads the
// value from it.
TEST_F(ToolWords, ValuesMayStartWithADash)
{
    const tool_result r = on_board({"set", "MODEL_NAME", "-foo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(on_board({"get", "MODEL_NAME"}).out, "-foo\n");
    // The help words need "--" before them.
    EXPECT_EQ(on_board({"set", "MODEL_NAME", "--", "--help"}).out, "0\n");
    EXPECT_EQ(on_board({"get", "MODEL_NAME"}).out, "--help\n");
    // Without "--" the same word asks for help even in the place of a value, and the usage goes to
    // standard output with status 0.
    const tool_result help = on_board({"set", "MODEL_NAME", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: vuzarad set"), std::string::npos) << help.out;
    EXPECT_EQ(on_board({"get", "MODEL_NAME"}).out, "--help\n");
}

// Where set's words begin is the parser's to say: a file named like a command, a
// "--" before the first key, the tool's options before it.
TEST_F(ToolWords, SetsWordsBeginWhereTheParserSays)
{
    // An empty file field marks a row whose run must fail, and its value is then not used.
    struct words_case {
        std::vector<std::string> args;
        std::string file; // the file the value went to
        std::string value;
    };
    // The same word is an option before the first key and a value after it, as both -s in the
    // fifth row show. The last row uses --strict, under which a file that cannot be loaded is a
    // failure, so rows that create b.txt have to come before it.
    const words_case cases[] = {
        {{"-f", "get", "set", "MODEL_NAME", "-abc"}, "get", "-abc"},
        {{"--dtb", "none.dtb", "-f", "b.txt", "set", "MODEL_NAME", "-v"}, "", ""},
        {{"-f", "b.txt", "set", "--", "MODEL_NAME", "-h"}, "b.txt", "-h"},
        {{"-f", "b.txt", "set", "MODEL_NAME", "--", "--strict"}, "b.txt", "--strict"},
        {{"-f", "b.txt", "set", "-s", "c.txt", "MODEL_NAME", "-s"}, "b.txt", "-s"},
        {{"set", "--strict", "-f", "b.txt", "MODEL_NAME", "-x"}, "b.txt", "-x"},
    };
    // Gives -s a batch file that exists but holds no pairs, so MODEL_NAME is the only item that
    // row sets.
    put("c.txt", "");
    for (const words_case &c : cases) {
        // Calls run() directly, since the rows choose their own file with -f and on_board() would
        // add a second choice.
        const tool_result r = run(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        if (c.file.empty()) {
            EXPECT_EQ(r.status, 1) << shown << r.err; // the device tree is missing
            continue;
        }
        EXPECT_EQ(r.status, 0) << shown << r.err;
        EXPECT_EQ(run({"-f", c.file, "get", "MODEL_NAME"}).out, c.value + "\n") << shown;
    }
}

// A word between '[' and ']' is one word, as the shell gave it, wherever it stands:
// never a list of the words between its commas.
TEST_F(ToolWords, BracketedWordsStandAsGiven)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    // A text the file cannot hold is refused whole; no pair comes out of a value.
    const tool_result set = on_board({"set", "MODEL_NAME", "[x,MC_MODE,7]"});
    EXPECT_EQ(set.status, 1) << set.err;
    EXPECT_NE(set.err.find("MODEL_NAME: the configuration file cannot hold"), std::string::npos)
        << set.err;
    EXPECT_EQ(contents("board.txt"), "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    EXPECT_EQ(on_board({"set", "MODEL_NAME", "[x]"}).status, 1);
    // The board file has no line for this item, so the built-in text shows that neither refused
    // set stored anything.
    EXPECT_EQ(on_board({"get", "MODEL_NAME"}).out, "VELMORA-SFU\n");
    // A key, a file and a module parameter of that form name nothing.
    const tool_result get = on_board({"get", "[DATAPATH_MODE]"});
    EXPECT_EQ(get.status, 1);
    EXPECT_NE(get.err.find("no item name matches '[DATAPATH_MODE]'"), std::string::npos) << get.err;
    // The file board.txt exists and is well formed, so dropping the brackets would make this check
    // pass. The rfind() from position 0 tests that the report starts with the name as given.
    const tool_result check = run({"check", "[board.txt]"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out.rfind("[board.txt]: error: not loaded", 0), 0u) << check.out;
    // Without the brackets this is a valid module parameter; with them it is a usage error, status
    // 2.
    EXPECT_EQ(run({"[scfg_file=board.txt]", "get", "DATAPATH_MODE"}).status, 2);
}

} // namespace
