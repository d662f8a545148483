// SPDX-License-Identifier: GPL-2.0-only
// Several `vuzarad set` processes on one configuration file at once, as provisioning
// scripts run them: every write that exits 0 is in the file, every one that exits 3
// is not, the other lines stay, and no temporary file is left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::temp_dir;

const char *const items[] = {"GPON_GE_SLOT",  "GPON_IPHOST_NUM", "GPON_IPHOST_SLOT",
                             "GPON_PON_SLOT", "GPON_POTS_SLOT",  "GPON_REMOTE_DEBUG",
                             "GPON_VEIP_NUM", "GPON_VEIP_SLOT"};

// Lines no writer names: they must come through every rewrite byte for byte.
const std::string kept_lines = "# board 17\n"
                               "MAC CFG_ID_MAC_ADDRESS = 00:11:22:33:44:55;\n"
                               "STRING CFG_ID_MODEL_NAME = gw-17;\n";

// The value the file's line for `item` holds, or -1 when no line names it.
long value_in_file(const std::string &file, const char *item)
{
    const std::string text = read_file(file);
    const std::string name = std::string("CFG_ID_") + item + " ";
    const size_t at = text.find(name);
    if (at == std::string::npos)
        return -1;
    const size_t equals = text.find('=', at);
    return equals == std::string::npos ? -1 : std::strtol(text.c_str() + equals + 1, nullptr, 0);
}

// `vuzarad scfg_file=FILE set ITEM VALUE`, its standard error appended to `log`;
// the exit status, or -1.
int set_item(const std::string &dir, const char *item, long value, int log)
{
    const std::string value_text = std::to_string(value);
    const pid_t child = fork();
    if (child == 0) {
        const int none = open("/dev/null", O_RDWR);
        if (none < 0 || dup2(none, 0) < 0 || dup2(none, 1) < 0 || dup2(log, 2) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(127);
        execl(VUZARAD_TOOL, VUZARAD_TOOL, "scfg_file=board.txt", "set", item, value_text.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// What one writer saw: per round, its exit status and (own items only) whether the
// file then held the value.
// Written to a file as it stands: two ints, no padding that would carry stack bytes.
struct round_result {
    int status;
    int in_file;
};

struct writers_case {
    int writers;
    bool same_item;
};

class ConcurrentWriters : public ::testing::TestWithParam<writers_case> {
protected:
    static constexpr int rounds = 200;
    temp_dir dir_;
};

TEST_P(ConcurrentWriters, LoseNoUpdateAndExitTrue)
{
    const writers_case c = GetParam();
    const std::string file = dir_.file("board.txt");
    test_support::write_file(file, kept_lines);

    std::vector<pid_t> children;
    for (int w = 0; w < c.writers; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int log = open(dir_.file("err" + std::to_string(w)).c_str(),
                                 O_WRONLY | O_CREAT | O_APPEND, 0600);
            const char *const item = c.same_item ? items[0] : items[w];
            std::vector<round_result> seen;
            for (int r = 1; r <= rounds; ++r) {
                const long value = c.same_item ? w * 1000 + r : r;
                const int status = set_item(dir_.path(), item, value, log);
                seen.push_back({status, !c.same_item && value_in_file(file, item) == value});
            }
            FILE *out = fopen(dir_.file("seen" + std::to_string(w)).c_str(), "wb");
            const bool written =
                out && fwrite(seen.data(), sizeof(round_result), seen.size(), out) == seen.size();
            _exit(out && fclose(out) == 0 && written ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    int succeeded = 0, lost = 0, wrong_status = 0;
    for (int w = 0; w < c.writers; ++w) {
        const std::string seen_bytes = read_file(dir_.file("seen" + std::to_string(w)));
        ASSERT_EQ(seen_bytes.size(), rounds * sizeof(round_result));
        std::vector<round_result> seen(rounds);
        std::memcpy(seen.data(), seen_bytes.data(), seen_bytes.size());
        for (const round_result &r : seen) {
            succeeded += r.status == 0;
            // An own item is written by this writer alone: 0 means it is in the file,
            // 3 that it is not; nothing else is a true answer.
            if (!c.same_item) {
                lost += r.status == 0 && !r.in_file;
                wrong_status += (r.status == 3 && r.in_file) || (r.status != 0 && r.status != 3);
            } else {
                wrong_status += r.status != 0 && r.status != 3;
            }
        }
        if (!c.same_item) {
            EXPECT_EQ(value_in_file(file, items[w]), seen.back().status == 0 ? rounds : -2)
                << items[w];
        }
        EXPECT_EQ(read_file(dir_.file("err" + std::to_string(w))), "") << "writer " << w;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(wrong_status, 0);
    // The lock waits long enough for every writer here: each write reaches the file.
    EXPECT_EQ(succeeded, c.writers * rounds);

    const std::string text = read_file(file);
    EXPECT_EQ(text.substr(0, kept_lines.size()), kept_lines);
    if (c.same_item) {
        // The last write of all is some writer's last round, on the item's only line.
        const long last = value_in_file(file, items[0]);
        EXPECT_EQ(last % 1000, rounds) << last;
        EXPECT_EQ(text.find("CFG_ID_GPON_GE_SLOT"), text.rfind("CFG_ID_GPON_GE_SLOT"));
    }
    EXPECT_EQ(run_tool(dir_.path(), {"check", "board.txt"}).status, 0);
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir_.path())) {
        const std::string name = entry.path().filename();
        if (name != "board.txt" && name != "board.txt.lock" && name.rfind("err", 0) != 0 &&
            name.rfind("seen", 0) != 0)
            left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Writers, ConcurrentWriters,
                         ::testing::Values(writers_case{2, false}, writers_case{8, false},
                                           writers_case{2, true}, writers_case{8, true}),
                         [](const auto &info) {
                             return std::to_string(info.param.writers) +
                                    (info.param.same_item ? "OnOneItem" : "OnTheirOwnItems");
                         });

} // namespace
