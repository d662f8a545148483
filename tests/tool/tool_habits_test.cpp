// SPDX-License-Identifier: GPL-2.0-only
// The habits of fw_setenv, uci, fdtget and sysctl: -f FILE, options after the
// command, KEY=VALUE, unset, a batch of settings, diff of two files, check of
// several files, globs in get.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;
using lines = std::vector<std::string>;

// Each test starts the tool as a command with run, or run_with_input where standard input matters,
// and judges it by its output, its exit status and the text left in the files that put wrote.
class ToolHabits : public test_support::tool_test {};

// The two boards differ in one value, and neither uses the item's built-in default of 0x01. The
// value a command prints therefore tells which file it read: 0x03 for the first, 0x04 for the
// second, 0x01 for no file's line at all.
const std::string a_board = "CHAR CFG_ID_DATAPATH_MODE = 3;\n";
const std::string b_board = "CHAR CFG_ID_DATAPATH_MODE = 4;\n";

TEST_F(ToolHabits, FileOptionAndOptionsAfterTheCommand)
{
    put("a.txt", a_board);
    put("b.txt", b_board);
    // The missing semicolon makes this a line that stops the load. The case that uses it also puts
    // --strict last, so an option that follows another option's argument has to be honoured too.
    put("stops.txt", "CHAR CFG_ID_DATAPATH_MODE = 3\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {{"-f", "a.txt", "get", "DATAPATH_MODE"}, "0x03\n", 0},
        {{"--file", "a.txt", "get", "DATAPATH_MODE"}, "0x03\n", 0},
        {{"get", "DATAPATH_MODE", "-f", "b.txt"}, "0x04\n", 0},
        {{"get", "DATAPATH_MODE", "--file=b.txt"}, "0x04\n", 0},
        // -f wins over scfg_file=.
        {{"scfg_file=a.txt", "-f", "b.txt", "get", "DATAPATH_MODE"}, "0x04\n", 0},
        {{"get", "DATAPATH_MODE", "-f", "stops.txt", "--strict"}, "", 1},
        {{"load", "-v", "-f", "a.txt"}, "a.txt: 1 line applied, 0 refused, 0 skipped; no device tree\n", 0},
    };
    // Standard output is compared whole. Standard error is not checked here and appears just to
    // explain a failure.
    for (const auto &c : cases) {
        const tool_result r = run(c.args);
        EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.args) << r.err;
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << r.err;
    }
}

TEST_F(ToolHabits, SetTakesKeyEqualsValueAndABatch)
{
    put("board.txt", a_board);
    // One call mixes both forms of a pair. The word MODEL_NAME has no equals sign, so the next
    // word is its value as it stands, and "a=b" is not split again. Three pairs give three result
    // lines of 0.
    EXPECT_EQ(run({"-f", "board.txt", "set", "DATAPATH_MODE=5", "MODEL_NAME", "a=b",
                   "WAN_PORT_ID=2"})
                  .out,
              "0\n0\n0\n");
    // With several keys get puts the name before each value, whereas a single plain key prints the
    // bare value. The stored text keeps its own equals sign, hence MODEL_NAME=a=b.
    EXPECT_EQ(run({"-f", "board.txt", "get", "DATAPATH_MODE", "MODEL_NAME", "WAN_PORT_ID"}).out,
              "DATAPATH_MODE=0x05\nMODEL_NAME=a=b\nWAN_PORT_ID=0x02\n");

    // Five lines hold three settings: the comment and the empty line count for nothing. The
    // carriage return must not become part of the 6, the run of blanks after MODEL_NAME separates
    // key from value, and the single blank inside "SFU 1G" belongs to the value.
    put("batch.txt", "# provisioning\n\nDATAPATH_MODE=6\r\nMODEL_NAME  SFU 1G\nPOTS_PORT_NUM=2\n");
    EXPECT_EQ(run({"-f", "board.txt", "set", "-s", "batch.txt"}).out, "0\n0\n0\n");
    EXPECT_EQ(run({"-f", "board.txt", "get", "DATAPATH_MODE", "MODEL_NAME", "POTS_PORT_NUM"}).out,
              "DATAPATH_MODE=0x06\nMODEL_NAME=SFU 1G\nPOTS_PORT_NUM=0x00000002\n");
    // All converted first: one refused value writes none, from the file or stdin.
    const std::string before = contents("board.txt");
    // The good pair stands first on purpose. WAN_PORT_ID is a CHAR and cannot hold 300, so a tool
    // that stored pairs as it read them would already have changed 6 to 7 in the file before it
    // met the bad one.
    const tool_result refused =
        run_with_input({"-f", "board.txt", "set", "-s", "-"}, "DATAPATH_MODE=7\nWAN_PORT_ID=300\n");
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(contents("board.txt"), before);
    // Pairs from the batch and from the command line may be given together. One of each gives two
    // result lines.
    const tool_result piped =
        run_with_input({"-f", "board.txt", "set", "-s", "-", "POTS_PORT_NUM", "3"}, "DATAPATH_MODE=7\n");
    EXPECT_EQ(piped.out, "0\n0\n") << piped.err;
    EXPECT_EQ(run({"-f", "board.txt", "get", "DATAPATH_MODE"}).out, "0x07\n");
    // A key alone, with neither an equals sign nor a blank after it, is no pair. The message is
    // compared whole because it must name the batch file and the line.
    put("bad.txt", "DATAPATH_MODE\n");
    const tool_result bad = run({"-f", "board.txt", "set", "-s", "bad.txt"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "vuzarad: bad.txt:1: not KEY=VALUE or KEY VALUE; nothing was written\n");
}

// The pairs of one set go to the file in one rewrite: where the file can take one
// item's line but not the other's, it takes neither, and the tool says so of both.
TEST_F(ToolHabits, SetOfSeveralPairsSavesAllOrNone)
{
    const std::string stopped = "CHAR CFG_ID_DATAPATH_MODE = 3;\nno statement\n";
    put("board.txt", stopped);
    const tool_result r = run({"-f", "board.txt", "set", "DATAPATH_MODE=5", "POTS_PORT_NUM=2"});
    // No status 0 for a value that is gone when the tool exits.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 3) << r.err;
    // Just the lines that report an unsaved item are gathered, so other messages on standard error
    // do not disturb the test. The comparison below also fixes their order, which is that of the
    // pairs given.
    std::vector<std::string> unsaved;
    for (const std::string &line : r.err_lines())
        if (line.find(" was not saved") != std::string::npos)
            unsaved.push_back(line);
    const std::string why = " was not saved to the file (board.txt holds a line that cannot be "
                            "parsed)";
    EXPECT_EQ(unsaved, (lines{"vuzarad: CFG_ID_DATAPATH_MODE" + why,
                              "vuzarad: CFG_ID_POTS_PORT_NUM" + why}))
        << r.err;
    EXPECT_EQ(contents("board.txt"), stopped);
}

TEST_F(ToolHabits, UnsetTakesTheItemsLinesOut)
{
    // DATAPATH_MODE is set in three spellings: with the prefix, by its bare name and by its id, 4.
    // All three lines have to go, or a remaining one would still set the item. The last line has
    // no newline, which tests removal at the end of the file.
    const std::string file = "# board\r\n"
                             "CHAR CFG_ID_DATAPATH_MODE = 3; # first\r\n"
                             "INT CFG_ID_POTS_PORT_NUM = 2;\r\n"
                             "CHAR DATAPATH_MODE = 4;\r\n"
                             "CHAR 4 = 5;\r\n"
                             "STRING CFG_ID_MODEL_NAME = x;";
    put("board.txt", file);
    const tool_result r = run({"-f", "board.txt", "unset", "DATAPATH_MODE", "MODEL_NAME"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // A comment behind a removed statement goes with it, while a comment on its own line stays.
    // The lines that remain keep their CRLF endings.
    EXPECT_EQ(contents("board.txt"), "# board\r\nINT CFG_ID_POTS_PORT_NUM = 2;\r\n");
    EXPECT_EQ(run({"-f", "board.txt", "get", "DATAPATH_MODE"}).out, "0x01\n");
    // A key that names no item removes nothing; no file, or no line, is nothing to do.
    const tool_result nope = run({"-f", "board.txt", "unset", "POTS_PORT_NUM", "NOPE"});
    EXPECT_EQ(nope.status, 1);
    // POTS_PORT_NUM is a real item, named before the unknown one, and its line is still there.
    EXPECT_EQ(contents("board.txt"), "# board\r\nINT CFG_ID_POTS_PORT_NUM = 2;\r\n");
    EXPECT_EQ(run({"-f", "none.txt", "unset", "POTS_PORT_NUM"}).status, 0);
    EXPECT_EQ(run({"-f", "board.txt", "unset", "WAN_PORT_ID"}).status, 0);
    EXPECT_EQ(contents("board.txt"), "# board\r\nINT CFG_ID_POTS_PORT_NUM = 2;\r\n");
}

TEST_F(ToolHabits, DiffOfTwoFilesCheckOfSeveralGlobsInGet)
{
    put("a.txt", a_board + "CHAR-ARRAY CFG_ID_PASSWD = 1;\n");
    put("b.txt", b_board + "INT CFG_ID_POTS_PORT_NUM = 2;\nCHAR-ARRAY CFG_ID_PASSWD = 2;\n");
    const tool_result diff = run({"diff", "a.txt", "b.txt"});
    EXPECT_EQ(diff.status, 1) << diff.err;
    const lines out = diff.out_lines();
    // Two header lines, then an old and a new line for each of three items. POTS_PORT_NUM gets its
    // pair although a.txt does not set it.
    ASSERT_EQ(out.size(), 8u) << diff.out;
    EXPECT_EQ(out[0], "--- a.txt");
    EXPECT_EQ(out[1], "+++ b.txt");
    EXPECT_NE(out[2].find("-CHAR            CFG_ID_DATAPATH_MODE"), std::string::npos);
    EXPECT_NE(out[2].find("= 0x03;"), std::string::npos);
    EXPECT_NE(out[3].find("= 0x04;"), std::string::npos);
    EXPECT_NE(out[4].find("CFG_ID_PASSWD"), std::string::npos);
    EXPECT_NE(out[5].find("<hidden>"), std::string::npos); // differs, not shown
    EXPECT_NE(out[7].find("= 0x00000002;"), std::string::npos);
    EXPECT_EQ(diff.err, "");

    // They hold a secret: only their owner may read them.
    for (const char *name : {"a.txt", "b.txt"})
        std::filesystem::permissions(path(name), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write);
    // The faulty file stands between two good ones, and the output is compared whole, so exactly
    // one line may come from the three files. One bad file is enough for status 1.
    put("bad.txt", "INT CFG_ID_NOPE = 1;\n");
    const tool_result check = run({"check", "a.txt", "bad.txt", "b.txt"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "bad.txt:1: error: no such item \"CFG_ID_NOPE\": start-up skips this line\n");
    EXPECT_EQ(run({"check", "a.txt", "b.txt"}).status, 0);

    // A pattern may carry the CFG_ID_ prefix, but the names are printed without it. The question
    // mark stands for one character, as the digit in NI0_DRV_INIT.
    const tool_result glob = run({"-f", "b.txt", "get", "NI?_DRV_INIT", "CFG_ID_POTS_*"});
    EXPECT_EQ(glob.status, 0) << glob.err;
    ASSERT_EQ(glob.out_lines().size(), 9u) << glob.out;
    EXPECT_EQ(glob.out_lines()[0], "NI0_DRV_INIT={0x0,0x0,0x0}");
    EXPECT_EQ(glob.out_lines()[8], "POTS_PORT_NUM=0x00000002");
    const tool_result none = run({"get", "NOPE_*"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no item name matches 'NOPE_*'"), std::string::npos) << none.err;
}

// What a user of fw_setenv, fw_printenv and sysctl types first: the words point to
// the command meant.
TEST_F(ToolHabits, WordsPointToTheCommandMeant)
{
    struct hint_case {
        std::vector<std::string> args;
        std::string words;
    };
    // The misspelt commands are each one slip from a real one: a letter replaced in "reed", one
    // left out in "lst", two swapped in "tlv-gte".
    const hint_case cases[] = {
        {{"set", "MODEL_NAME"}, "vuzarad unset MODEL_NAME takes its line out of the file"},
        {{"get"}, "every item: vuzarad dump, or vuzarad get '*'"},
        {{"reed", "API_VERSION"}, "unknown command 'reed'; did you mean read?"},
        {{"tlv-gte", "0"}, "did you mean tlv-get?"},
        {{"lst"}, "did you mean list?"},
        // Two letters swapped, the commonest slip, is one slip.
        {{"dupm"}, "unknown command 'dupm'; did you mean dump?"},
        {{"chekc", "board.txt"}, "did you mean check?"},
    };
    for (const hint_case &c : cases) {
        const tool_result r = run(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << shown << r.err;
    }
    // No command is close to this word, so the whole message is compared to show that no
    // suggestion is made.
    EXPECT_EQ(run({"xyzzy"}).err, "vuzarad: unknown command 'xyzzy' (see vuzarad --help)\n");
}

// unset takes the globs that get takes; one that matches nothing removes nothing.
TEST_F(ToolHabits, UnsetTakesGlobs)
{
    const std::string board = "CHAR CFG_ID_DATAPATH_MODE = 3;\nINT CFG_ID_POTS_PORT_NUM = 2;\n"
                              "STRING CFG_ID_MODEL_NAME = x;\n";
    put("board.txt", board);
    // MODEL_NAME alone would match and comes first, yet its line stays: the pattern without a
    // match stops the command before the file is touched.
    const tool_result none = run({"-f", "board.txt", "unset", "MODEL_NAME", "NOPE_*"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "vuzarad: no item name matches 'NOPE_*'; nothing was removed\n");
    EXPECT_EQ(contents("board.txt"), board);
    // The question mark takes the place of the P in DATAPATH_MODE. Two patterns remove two lines,
    // and the item that neither matches keeps its own.
    const tool_result r = run({"-f", "board.txt", "unset", "CFG_ID_POTS_*", "DATA?ATH_MODE"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents("board.txt"), "STRING CFG_ID_MODEL_NAME = x;\n");
}

} // namespace
