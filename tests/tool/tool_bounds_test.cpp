// SPDX-License-Identifier: GPL-2.0-only
// Input has bounds, and what is no regular file is read only where a command only
// reads, to its end and within the bound: a pipe on standard input, "<(...)"; a
// FIFO, a device node or a file beyond the bound never blocks or fills memory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;

class ToolBounds : public test_support::tool_test {
protected:
    tool_result run_piped(const std::vector<std::string> &args, const std::string &input)
    {
        return test_support::run_tool_piped(dir_.path(), args, input);
    }
};

const std::string board = "CHAR CFG_ID_DATAPATH_MODE = 3;\nINT CFG_ID_NOPE = 1;\n";

TEST_F(ToolBounds, CommandsThatOnlyReadTakeAPipeToItsEnd)
{
    for (const char *name : {"/dev/stdin", "-"}) {
        const tool_result check = run_piped({"check", name}, board);
        EXPECT_EQ(check.status, 1) << name << check.err;
        EXPECT_EQ(check.out, std::string(name) + ":2: error: no such item \"CFG_ID_NOPE\": start-up "
                                                 "skips this line\n");
        const tool_result get =
            run_piped({std::string("scfg_file=") + name, "get", "DATAPATH_MODE"}, board);
        EXPECT_EQ(get.out, "0x03\n") << name << get.err;
        EXPECT_EQ(get.status, 0) << name;
        const tool_result describe =
            run_piped({std::string("scfg_file=") + name, "describe", "DATAPATH_MODE"}, board);
        EXPECT_NE(describe.out.find("from: the file: " + std::string(name) + ":1\n"),
                  std::string::npos)
            << describe.out;
    }
    put("board.txt", board);
    const tool_result substituted =
        test_support::run_program(dir_.path(), {"/bin/bash", "-c",
                                                "exec \"$0\" check <(cat board.txt)", VUZARAD_TOOL});
    EXPECT_EQ(substituted.status, 1) << substituted.err;
    EXPECT_NE(substituted.out.find(":2: error: no such item \"CFG_ID_NOPE\""), std::string::npos)
        << substituted.out;
}

TEST_F(ToolBounds, CommandsThatWriteRefuseAPipe)
{
    const std::vector<std::string> writes[] = {
        {"set", "DATAPATH_MODE", "4"}, {"write", "DATAPATH_MODE", "04"}, {"tlv-set", "4", "1", "04"}};
    for (const auto &command : writes) {
        std::vector<std::string> args{"scfg_file=/dev/stdin"};
        args.insert(args.end(), command.begin(), command.end());
        const tool_result r = run_piped(args, board);
        EXPECT_EQ(r.status, 1) << command[0];
        EXPECT_EQ(r.out, "") << command[0];
        EXPECT_EQ(r.err, "vuzarad: /dev/stdin is a pipe: a write cannot rewrite it; nothing was "
                         "written\n")
            << command[0];
    }
}

// A FIFO with no writer, a device node, a file beyond the bound: answered at once.
TEST_F(ToolBounds, NothingBlocksAndNothingPassesTheBound)
{
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const tool_result fifo = run({"scfg_file=fifo", "get", "DATAPATH_MODE"});
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(run({"check", "fifo"}).out,
              "fifo: warning: holds no bytes: the stream ended at once (a FIFO that no one "
              "writes?)\n");
    EXPECT_EQ(run({"--dtb", "fifo", "load"}).status, 1);

    const tool_result zero = run({"scfg_file=/dev/zero", "get", "DATAPATH_MODE"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err, "vuzarad: /dev/zero is a character device, not a regular file: refused "
                        "unread\n");
    const tool_result zero_dtb = run({"--dtb", "/dev/zero", "load"});
    EXPECT_EQ(zero_dtb.status, 1);
    EXPECT_EQ(zero_dtb.err, "vuzarad: --dtb /dev/zero: not a regular file but a character "
                            "device; no device tree was loaded\n");

    // Sparse: 5 GB that take no room.
    {
        const int fd = open(path("big.txt").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
        close(fd);
    }
    const std::string refused = "larger than 16 MiB, the most the tool reads";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"scfg_file=big.txt", "get", "DATAPATH_MODE"},
          {"scfg_file=big.txt", "set", "DATAPATH_MODE", "4"},
          {"check", "big.txt"},
          {"--dtb", "big.txt", "load"}}) {
        const tool_result r = run(args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(args);
        EXPECT_NE((r.out + r.err).find(refused), std::string::npos) << r.out << r.err;
    }
    // One byte over the bound through a pipe.
    const tool_result over = run_piped({"check", "-"}, std::string((16u << 20) + 1, '#'));
    EXPECT_EQ(over.out, "-: error: not loaded (larger than 16 MiB, the most the tool reads): start-up "
                        "would apply nothing from it\n");
}

// A key longer than any name gets no did-you-mean search: a 300 KB key is answered
// as a short one is.
TEST_F(ToolBounds, LongKeysAreNotSearchedForNames)
{
    const std::string key(300000, 'A');
    put("board.txt", "INT CFG_ID_" + key + " = 1;\n");
    const tool_result r = run({"check", "board.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("did you mean"), std::string::npos);
    // A slip of the hand is still found.
    put("board.txt", "INT CFG_ID_BATTERY_BACKUPP = 1;\n");
    EXPECT_NE(run({"check", "board.txt"}).out.find("did you mean CFG_ID_BATTERY_BACKUP?"),
              std::string::npos);
}

// The search for near names runs for the first 100 distinct unknown keys of a run;
// a file of hundreds of thousands of them costs no more than that.  The same key
// again gets its guess again.
TEST_F(ToolBounds, NearNamesAreSearchedForTheFirstHundredKeys)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "STRING CFG_ID_MODEL_NAME" + std::to_string(i) + " = x;\n";
    text += "STRING CFG_ID_MODEL_NAME0 = x;\n";
    put("board.txt", text);
    const tool_result r = run({"check", "board.txt"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> out = r.out_lines();
    ASSERT_EQ(out.size(), 151u) << r.out;
    const std::string guess = "(did you mean CFG_ID_MODEL_NAME?)";
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].find(guess) != std::string::npos, i < 100 || i == 150) << out[i];
}

} // namespace
