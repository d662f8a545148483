// SPDX-License-Identifier: GPL-2.0-only
// A write that the tool stored but could not save in the file: the value is gone
// when the tool exits, so the tool exits 3 without the operation's status 0 and says
// why on standard error, in the system's words where the system gave a reason.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;

const std::string long_comment = "# " + std::string(4000, 'x') + "\n";

// Files larger than `bytes` cannot be written by the processes started meanwhile
// (a write past it fails with EFBIG instead of raising SIGXFSZ).
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    file_size_limit(const file_size_limit &) = delete;
    file_size_limit &operator=(const file_size_limit &) = delete;
    ~file_size_limit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int);
};

struct unsaved_case {
    const char *what;
    std::function<void(const std::string &dir)> prepare; // makes the files in the folder
    std::vector<std::string> args;
    std::string reason; // after "CFG_ID_DATAPATH_MODE was not saved to the file ("
    rlim_t size_limit = 0;
};

class ToolUnsavedWrite : public test_support::tool_test {};

TEST_F(ToolUnsavedWrite, ExitsThreeWithTheReason)
{
    const std::vector<unsaved_case> cases = {
        {"the folder is missing",
         [](const std::string &) {},
         {"scfg_file=none/board.txt", "set", "DATAPATH_MODE", "7"},
         "none/board.txt cannot be read: No such file or directory"},
        {"a link loop",
         [](const std::string &dir) {
             std::filesystem::create_symlink("loop.txt", dir + "/board.txt");
             std::filesystem::create_symlink("board.txt", dir + "/loop.txt");
         },
         {"scfg_file=board.txt", "write", "DATAPATH_MODE", "07"},
         "board.txt cannot be read: Too many levels of symbolic links"},
        {"a line the grammar refuses",
         [](const std::string &dir) {
             test_support::write_file(dir + "/board.txt", "FLOAT X = 1;\n");
         },
         {"scfg_file=board.txt", "tlv-set", "4", "1", "07"},
         "board.txt holds a line that cannot be parsed"},
        {"the new file cannot be written whole",
         [](const std::string &dir) { test_support::write_file(dir + "/board.txt", long_comment); },
         {"scfg_file=board.txt", "set", "DATAPATH_MODE", "7"},
         "board.txt cannot be rewritten: File too large",
         2048},
    };
    for (const unsaved_case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
            std::filesystem::remove_all(entry.path());
        c.prepare(dir_.path());
        const std::string before = contents("board.txt");

        tool_result r;
        if (c.size_limit) {
            const file_size_limit limit(c.size_limit);
            r = run(c.args);
        } else {
            r = run(c.args);
        }
        // Nothing on standard output says success.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 3) << r.err;
        // The tool's own line of the write, after whatever it said of start-up.
        std::vector<std::string> unsaved;
        for (const std::string &line : r.err_lines())
            if (line.find(" was not saved") != std::string::npos)
                unsaved.push_back(line);
        EXPECT_EQ(unsaved, std::vector<std::string>{"vuzarad: CFG_ID_DATAPATH_MODE was not saved "
                                                    "to the file (" +
                                                    c.reason + ")"})
            << r.err;
        EXPECT_EQ(contents("board.txt"), before);
        EXPECT_FALSE(std::filesystem::exists(path("board.txt.tmp")));
    }
}

// The same writes that reach the file exit 0, with nothing of the tool's own.
TEST_F(ToolUnsavedWrite, ASavedWriteExitsZero)
{
    put("board.txt", long_comment);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"scfg_file=board.txt", "set", "DATAPATH_MODE", "7"},
          {"scfg_file=board.txt", "write", "DATAPATH_MODE", "07"},
          {"scfg_file=board.txt", "tlv-set", "4", "1", "07"}}) {
        const tool_result r = run(args);
        EXPECT_EQ(r.out, "0\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find(" was not saved"), std::string::npos) << r.err;
    }
    EXPECT_NE(contents("board.txt").find("CFG_ID_DATAPATH_MODE"), std::string::npos);
}

} // namespace
