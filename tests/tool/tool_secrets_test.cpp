// SPDX-License-Identifier: GPL-2.0-only
// Secrets (PASSWD, OMCI_PSK): named in every report and warning, never shown; read
// from standard input with "-"; a file that others can read is said to be one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;

class ToolSecrets : public test_support::tool_test {
protected:
    void put_with_mode(const std::string &name, const std::string &bytes, mode_t mode)
    {
        put(name, bytes);
        ASSERT_EQ(chmod(path(name).c_str(), mode), 0);
    }
    mode_t mode_of(const std::string &name)
    {
        struct stat info {};
        return stat(path(name).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
};

// The secret's bytes in any report would be these digits or their hexadecimal.
void expect_hidden(const std::string &text, const std::string &context)
{
    for (const char *part : {"75", "0x4B", "0x4b", "013", "11", "13", "hunter", "{0x4B"})
        EXPECT_EQ(text.find(part), std::string::npos) << part << " in " << context << ": " << text;
}

TEST_F(ToolSecrets, ReportsNameTheItemAndHideTheValue)
{
    put_with_mode("board.txt",
                  "CHAR-ARRAY CFG_ID_OMCI_PSK = {75, 1 3};\n"    // blanks joined
                  "CHAR-ARRAY CFG_ID_PASSWD = 75,013;\n"         // octal
                  "CHAR-ARRAY CFG_ID_OMCI_PSK = hunter;\n",      // refused
                  0600);
    const tool_result check = run({"check", "board.txt"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("board.txt:1: warning: OMCI_PSK: "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("board.txt:2: warning: PASSWD: "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("board.txt:3: error: value of the secret item refused by the CHAR-ARRAY "
                             "item OMCI_PSK"),
              std::string::npos)
        << check.out;
    expect_hidden(check.out, "check");
    // The same words where start-up's refusals stop every command.
    const tool_result strict = run({"--strict", "scfg_file=board.txt", "get", "DATAPATH_MODE"});
    expect_hidden(strict.err, "--strict");
    // set's refusals.
    for (const char *value : {"hunter", "75,013"}) {
        const tool_result set = run({"scfg_file=board.txt", "set", "PASSWD", value});
        EXPECT_EQ(set.status, 1) << value;
        expect_hidden(set.err, value);
    }
}

TEST_F(ToolSecrets, DashReadsTheValueFromStandardInput)
{
    put_with_mode("board.txt", "", 0600);
    const tool_result set = run_with_input({"scfg_file=board.txt", "set", "PASSWD", "-"},
                                           "0x4B,0x45,0x59\n");
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.err, "");
    EXPECT_EQ(run({"scfg_file=board.txt", "read", "PASSWD"}).out, "0 4b4559000000000000000000\n");
    // On the command line, the value is taken, with a word on who can see it.
    const tool_result visible = run({"scfg_file=board.txt", "set", "OMCI_PSK", "1,2"});
    EXPECT_EQ(visible.status, 0);
    EXPECT_NE(visible.err.find("OMCI_PSK is a secret, and a value on the command line can be "
                               "seen by every user in the process list: set OMCI_PSK - reads "
                               "it from standard input"),
              std::string::npos)
        << visible.err;
    // Standard input gives one value: the second "-" is refused before anything is
    // read or written (else it would read what the first left of the input).
    const tool_result two = run_with_input(
        {"scfg_file=board.txt", "set", "PASSWD", "-", "OMCI_PSK", "-"}, "1\n2\n");
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(two.out, "");
    EXPECT_EQ(two.err, "vuzarad: standard input gives one value; nothing was written\n");
    EXPECT_EQ(run({"scfg_file=board.txt", "read", "PASSWD"}).out, "0 4b4559000000000000000000\n");
    // A secret is bytes, though thought of as a text: the form is named, the text not.
    const tool_result text =
        run_with_input({"scfg_file=board.txt", "set", "PASSWD", "-"}, "hunter2\n");
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find("the value is not a CHAR-ARRAY value for PASSWD: it takes up to 12 "
                            "numbers from 0 to 255, separated by ','"),
              std::string::npos)
        << text.err;
    EXPECT_NE(text.err.find("a text is given as the numbers of its bytes, as 0x61,0x62 for the "
                            "text ab"),
              std::string::npos)
        << text.err;
    expect_hidden(text.err, "a text for PASSWD");
}

// Every command that compares or lists values shows a secret as <hidden>; a key that
// names it, and dump's complete file, show it.  set passes <hidden> by.
TEST_F(ToolSecrets, ListsAndComparisonsHideTheValue)
{
    put_with_mode("board.txt", "CHAR-ARRAY CFG_ID_PASSWD = 75,11;\nCHAR CFG_ID_DATAPATH_MODE = 2;\n",
                  0600);
    const tool_result diff = run({"-f", "board.txt", "diff"});
    EXPECT_EQ(diff.status, 1); // something differs
    EXPECT_NE(diff.out.find("CFG_ID_PASSWD"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find(" = <hidden>;\n"), std::string::npos) << diff.out;
    expect_hidden(diff.out, "diff");
    const tool_result glob = run({"-f", "board.txt", "get", "PASS*", "DATAPATH_MODE"});
    EXPECT_EQ(glob.out, "PASSWD=<hidden>\nDATAPATH_MODE=0x02\n");
    EXPECT_EQ(run({"-f", "board.txt", "get", "--json", "PASS*"}).out, "{\"PASSWD\": \"<hidden>\"}\n");
    EXPECT_EQ(run({"-f", "board.txt", "get", "PASSWD"}).out, "{0x4B,0xB,0x0,0x0,0x0,0x0,0x0,0x0,0x0,0x0,0x0,0x0}\n");

    // What diff and get printed, set takes back, the secret left as it is.
    put_with_mode("other.txt", "CHAR-ARRAY CFG_ID_PASSWD = 1;\n", 0600);
    put("lines.txt", diff.out + glob.out);
    const tool_result set = run({"-f", "other.txt", "set", "-s", "lines.txt"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.err.find("vuzarad: lines.txt:2: PASSWD is <hidden>, a value that was not shown: "
                           "PASSWD is left as it is"),
              std::string::npos)
        << set.err;
    EXPECT_EQ(run({"-f", "other.txt", "read", "PASSWD"}).out, "0 010000000000000000000000\n");
    EXPECT_EQ(run({"-f", "other.txt", "get", "DATAPATH_MODE"}).out, "0x02\n");
}

// dump's output holds every secret: into a file that others can read, it says so.
TEST_F(ToolSecrets, DumpWarnsOfAnOutputFileOthersCanRead)
{
    put_with_mode("board.txt", "", 0600);
    const std::string warning = "vuzarad: warning: the output holds the secrets OMCI_PSK and "
                                "PASSWD, and its file lets others read it (mode 0644): chmod "
                                "go-r the file\n";
    for (const bool json : {false, true}) {
        std::vector<std::string> args{"-f", "board.txt", "dump"};
        if (json)
            args.push_back("--json");
        put_with_mode("complete.txt", "", 0644);
        const tool_result open = test_support::run_tool(dir_.path(), args, path("complete.txt"));
        EXPECT_EQ(open.status, 0);
        EXPECT_EQ(open.err, warning);
        put_with_mode("complete.txt", "", 0600);
        EXPECT_EQ(test_support::run_tool(dir_.path(), args, path("complete.txt")).err, "");
    }
    // Only the items a device tree sets, none of them a secret: nothing to warn of.
    put_with_mode("complete.txt", "", 0644);
    const tool_result tree = test_support::run_tool(
        dir_.path(),
        {"-f", "board.txt", "--dtb", test_support::fixture_dtb("startup_overrides"), "dump", "--tree"},
        path("complete.txt"));
    EXPECT_EQ(tree.status, 0);
    EXPECT_EQ(tree.err, "");
}

TEST_F(ToolSecrets, AFileOthersCanReadIsSaidToBeOne)
{
    const std::string line = "CHAR-ARRAY CFG_ID_PASSWD = 1;\n";
    put_with_mode("board.txt", line, 0644);
    const tool_result check = run({"check", "board.txt"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "board.txt:1: warning: PASSWD is a secret, and the file's mode (0644) lets "
                         "others read it: chmod go-r the file\n");
    const tool_result set = run({"scfg_file=board.txt", "write", "PASSWD", "020000000000000000000000"});
    EXPECT_EQ(set.status, 0);
    EXPECT_NE(set.err.find("vuzarad: warning: PASSWD is a secret, and board.txt lets others "
                           "read it (mode 0644): chmod go-r board.txt"),
              std::string::npos)
        << set.err;
    EXPECT_EQ(mode_of("board.txt"), 0644u);
    // A write of another item says nothing of it; a private file gives no word.
    EXPECT_EQ(run({"scfg_file=board.txt", "write", "DATAPATH_MODE", "02"}).err, "");
    put_with_mode("board.txt", line, 0600);
    EXPECT_EQ(run({"check", "board.txt"}).status, 0);
    EXPECT_EQ(run({"scfg_file=board.txt", "write", "PASSWD", "020000000000000000000000"}).err, "");
}

} // namespace
