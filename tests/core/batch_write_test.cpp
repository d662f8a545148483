// SPDX-License-Identifier: GPL-2.0-only
// A batch of writes (the tool's set of several pairs): every value stored, then one
// rewrite of the file for all of them, which takes all of them or none.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/access/tool_only/write_batch.h"
#include "host/faults.h"
#include "tests/support/started_store.h"

namespace {

using host_faults::call;
using test_support::log_lines;
using test_support::value_of;
using lines = std::vector<std::string>;
using namespace std::string_literals;

const uint8_t seven = 7;
const uint32_t ports = 3;
const uint8_t mode_again = 9;

// DATAPATH_MODE set twice (the last value counts), POTS_PORT_NUM appended.
const std::array<write_request, 3> batch = {{
    {"DATAPATH_MODE", 1, &seven},
    {"CFG_ID_POTS_PORT_NUM", 4, &ports},
    {"DATAPATH_MODE", 1, &mode_again},
}};

// A line as the rewrite composes it: the keyword and the name in their columns.
std::string line(std::string keyword, std::string name, const std::string &value)
{
    keyword.resize(15, ' ');
    name = "CFG_ID_" + name;
    name.resize(67, ' ');
    return keyword + " " + name + " = " + value + ";";
}

const std::string mode_line = line("CHAR", "DATAPATH_MODE", "0x09");
const std::string ports_line = line("INT", "POTS_PORT_NUM", "0x00000003");

const std::string before = "# board\r\n"
                           "CHAR CFG_ID_DATAPATH_MODE = 3; # uplink\r\n"
                           "INT CFG_ID_BATTERY_BACKUP = 0x2;\r\n";
const std::string after = "# board\r\n" + mode_line + " # uplink\r\n" +
                          "INT CFG_ID_BATTERY_BACKUP = 0x2;\r\n" + ports_line + "\r\n";

class BatchWrite : public test_support::started_store {
protected:
    std::array<write_outcome, 3> write_batch()
    {
        std::array<write_outcome, 3> outcomes{};
        scfg_write_all_telling(batch.data(), batch.size(), outcomes.data());
        return outcomes;
    }

    bool temporary_left() const
    {
        for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().filename().string().rfind("scfg.txt.tmp", 0) == 0)
                return true;
        return false;
    }
};

TEST_F(BatchWrite, OneRewriteHoldsEveryValue)
{
    start(before);
    host_faults::reset();
    for (const write_outcome &o : write_batch()) {
        EXPECT_EQ(o.status, SCFG_OK);
        EXPECT_TRUE(o.file.ok());
    }
    EXPECT_EQ(host_faults::calls(call::rename), 1u);
    EXPECT_EQ(host_faults::calls(call::lock), 1u);
    EXPECT_EQ(file(), after);
    EXPECT_TRUE(log_lines().empty());
    start_again();
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x09");
    EXPECT_EQ(value_of("POTS_PORT_NUM"), "\x03\0\0\0"s);
}

TEST_F(BatchWrite, NoFileGetsEveryLineOwnerOnly)
{
    start(nullptr);
    for (const write_outcome &o : write_batch())
        EXPECT_TRUE(o.file.ok());
    EXPECT_EQ(file(), mode_line + "\n" + ports_line + "\n");
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A line that stops start-up before POTS_PORT_NUM's place: DATAPATH_MODE's line
// alone could be replaced, but the batch is saved whole or not at all.
TEST_F(BatchWrite, ALineThatStopsOneItemKeepsThemAllInMemory)
{
    const std::string stopped = "CHAR CFG_ID_DATAPATH_MODE = 3;\nno statement\n";
    start(stopped);
    const auto outcomes = write_batch();
    for (const write_outcome &o : outcomes) {
        EXPECT_EQ(o.status, SCFG_OK);
        EXPECT_STREQ(o.file.words(), "holds a line that cannot be parsed");
        EXPECT_TRUE(o.about_file);
    }
    EXPECT_EQ(file(), stopped);
    const lines logged = log_lines();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[1], "<4>ax-scfg: " + path_ +
                             " holds a line that cannot be parsed; CFG_ID_DATAPATH_MODE is kept "
                             "in memory only");
    EXPECT_EQ(logged[2], "<4>ax-scfg: " + path_ +
                             " holds a line that cannot be parsed; CFG_ID_POTS_PORT_NUM is kept "
                             "in memory only");
    EXPECT_EQ(value_of("POTS_PORT_NUM"), "\x03\0\0\0"s);
}

// Every call of the batch's rewrite failed in turn: the file holds the old content
// and every value is kept in memory, or it holds the new one and none is; nothing
// is left behind or leaked.
TEST_F(BatchWrite, EveryFailedCallLeavesAllOrNone)
{
    constexpr std::array<call, 12> kinds = {
        call::allocation, call::open,   call::read,    call::write,
        call::sync,       call::close,  call::rename,  call::sync_dir,
        call::unlink,     call::resolve, call::set_owner, call::lock};
    start(before);
    host_faults::reset();
    (void)write_batch();
    std::vector<std::pair<call, unsigned>> clean;
    for (call kind : kinds)
        clean.emplace_back(kind, host_faults::calls(kind));

    unsigned old_kept = 0, new_kept = 0;
    for (const auto &[kind, count] : clean)
        for (unsigned n = 1; n <= count; ++n) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " call " << n);
            start(before);
            const long live = host_faults::live_allocations();
            host_faults::reset();
            host_faults::fail_nth(kind, n);
            const auto outcomes = write_batch();
            host_faults::reset();
            EXPECT_EQ(host_faults::live_allocations(), live);
            EXPECT_FALSE(temporary_left());
            const bool saved = outcomes[0].file.ok();
            for (const write_outcome &o : outcomes) {
                EXPECT_EQ(o.status, SCFG_OK);
                EXPECT_EQ(o.file.ok(), saved);
            }
            EXPECT_EQ(file(), saved ? after : before);
            ++(saved ? new_kept : old_kept);
        }
    // The sweep reached both ends.
    EXPECT_GT(old_kept, 0u);
    EXPECT_GT(new_kept, 0u);
}

} // namespace
