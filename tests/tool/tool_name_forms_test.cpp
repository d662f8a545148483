// SPDX-License-Identifier: GPL-2.0-only
// A line sets an item in any of the names start-up resolves (CFG_ID_NAME, the bare
// NAME, the item's decimal number): every write that exits 0 is the value of the
// next start-up, whatever forms and orders the file's lines use, and unset takes
// out every such line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;

const std::string prefixed = "INT CFG_ID_BATTERY_BACKUP = 1;\n";
const std::string bare = "INT BATTERY_BACKUP = 2;\n";
const std::string number = "INT 1 = 3;\n";
const std::string other = "CHAR CFG_ID_DATAPATH_MODE = 0x03;\n";

struct file_case {
    const char *what;
    std::string content;
};

const std::vector<file_case> files = {
    {"prefixed, then bare", prefixed + bare},
    {"bare, then prefixed", bare + prefixed},
    {"prefixed, then the number", prefixed + other + number},
    {"the number, then bare", number + bare},
    {"bare alone", other + bare},
    {"the number alone", number},
    {"prefixed alone", prefixed},
    // The number with zeros or a sign before it is the number still.
    {"prefixed, then the number with zeros", prefixed + "INT 001 = 3;\n"},
    {"prefixed, then the number with a sign", prefixed + "INT +1 = 3;\n" + other},
};

struct write_case {
    const char *what;
    std::vector<std::string> args; // after scfg_file=board.txt
    std::string value;             // BATTERY_BACKUP at the next start
};

class ToolNameForms : public test_support::tool_test {
protected:
    tool_result in_file(std::vector<std::string> args)
    {
        args.insert(args.begin(), "scfg_file=board.txt");
        return run(args);
    }
};

TEST_F(ToolNameForms, AWriteThatExitsZeroIsTheNextStartsValue)
{
    const std::vector<write_case> writes = {
        {"set", {"set", "BATTERY_BACKUP", "5"}, "0x00000005\n"},
        {"write", {"write", "BATTERY_BACKUP", "06000000"}, "0x00000006\n"},
        {"tlv-set", {"tlv-set", "1", "4", "07000000"}, "0x00000007\n"},
        {"a batch", {"set", "DATAPATH_MODE=4", "BATTERY_BACKUP=8"}, "0x00000008\n"},
        {"unset", {"unset", "BATTERY_BACKUP"}, "0x00000001\n"},
    };
    for (const file_case &file : files)
        for (const write_case &write : writes) {
            SCOPED_TRACE(std::string(file.what) + " / " + write.what);
            put("board.txt", file.content);
            const tool_result written = in_file(write.args);
            ASSERT_EQ(written.status, 0) << written.err;
            EXPECT_EQ(in_file({"get", "BATTERY_BACKUP"}).out, write.value) << contents("board.txt");
        }
}

// The write replaces the line that start-up applies last, in its own form, and
// keeps every other byte; the others are named on standard error.
TEST_F(ToolNameForms, TheLineStartUpAppliesLastIsReplaced)
{
    const std::string line =
        "INT             CFG_ID_BATTERY_BACKUP" + std::string(46, ' ') + " = 0x00000005;\n";
    struct replaced_case {
        std::string before;
        std::string after;
    };
    for (const replaced_case &c : std::vector<replaced_case>{
             {prefixed + bare, prefixed + line},
             {bare + other + prefixed, bare + other + line},
             {number + "# kept\n", line + "# kept\n"},
             {other + bare, other + line},
         }) {
        put("board.txt", c.before);
        const tool_result r = in_file({"set", "BATTERY_BACKUP", "5"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(contents("board.txt"), c.after);
    }
    put("board.txt", prefixed + number);
    EXPECT_NE(in_file({"set", "BATTERY_BACKUP", "5"})
                  .err.find("board.txt sets CFG_ID_BATTERY_BACKUP on 2 lines; the write "
                            "replaced line 2, which start-up applies last"),
              std::string::npos);
}

TEST_F(ToolNameForms, CheckCountsEveryForm)
{
    put("board.txt", bare + number + prefixed);
    const tool_result r = run({"check", "board.txt"});
    EXPECT_NE(r.out.find("board.txt:1: warning: BATTERY_BACKUP is set again at line 3, which wins"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("board.txt:2: warning: BATTERY_BACKUP is set again at line 3, which wins"),
              std::string::npos)
        << r.out;
    // No form is reported as one that a write misses, nor said to be in the help.
    EXPECT_EQ(r.out.find("a write"), std::string::npos) << r.out;
    const tool_result help = run({"check", "--help"});
    EXPECT_EQ(help.out.find("a write does not find"), std::string::npos) << help.out;
}

} // namespace
