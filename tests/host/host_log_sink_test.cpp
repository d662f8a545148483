// SPDX-License-Identifier: GPL-2.0-only
// The host's kernel log: one record per message, and the raw kernel form on
// standard error for the command-line tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host/log_sink.h"
#include "core/seam/kernel_api.h"

namespace {

// Checks the host's log, whose records and output switches are shared by the whole process.
// Messages enter through scfg_log and leave as records, handed over by host_log::take, or as text
// on standard error; each output has its own switch. The fixture empties the records before a
// test, and afterwards restores recording on and standard error off, since a switch left behind
// would change what the next test sees.
class HostLog : public ::testing::Test {
protected:
    void SetUp() override { host_log::clear(); }
    void TearDown() override
    {
        host_log::set_stderr(false);
        host_log::set_record(true);
        host_log::clear();
    }
};

TEST_F(HostLog, KeepsOneRecordPerMessageUntilTaken)
{
    scfg_log(SCFG_LOG_WARNING, "ax-scfg: value of %s parse failed\n", "MAC_ADDRESS");
    scfg_log(SCFG_LOG_DEFAULT, "read CFG_ID_%s %u \n", "DATAPATH_MODE", 7u);
    scfg_log(SCFG_LOG_ERR, "no newline");

    const std::vector<host_log::record> records = host_log::take();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].level, SCFG_LOG_WARNING);
    EXPECT_EQ(records[0].text, "ax-scfg: value of MAC_ADDRESS parse failed\n");
    // The default level is recorded as -1; on standard error it prints no <n> prefix.
    EXPECT_EQ(records[1].level, -1);
    EXPECT_EQ(records[1].text, "read CFG_ID_DATAPATH_MODE 7 \n");
    // The record keeps the text as logged; only the standard-error form adds a missing newline.
    EXPECT_EQ(records[2].text, "no newline");
    EXPECT_TRUE(host_log::take().empty());

    scfg_log(SCFG_LOG_INFO, "dropped\n");
    host_log::clear();
    EXPECT_TRUE(host_log::take().empty());
}

TEST_F(HostLog, MessagesHaveNoLengthLimit)
{
    // Long enough that a fixed formatting buffer would cut it.
    const std::string long_text(100000, 'x');
    scfg_log(SCFG_LOG_DEBUG, "[%s]\n", long_text.c_str());
    const std::vector<host_log::record> records = host_log::take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "[" + long_text + "]\n");
}

TEST_F(HostLog, RecordingCanBeTurnedOff)
{
    host_log::set_record(false);
    scfg_log(SCFG_LOG_INFO, "not kept\n");
    host_log::set_record(true);
    scfg_log(SCFG_LOG_INFO, "kept\n");
    const std::vector<host_log::record> records = host_log::take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "kept\n");
}

TEST_F(HostLog, StandardErrorGetsTheRawKernelForm)
{
    host_log::set_stderr(true);
    // With recording off, the output below shows that printing does not depend on the records.
    host_log::set_record(false);
    testing::internal::CaptureStderr();
    scfg_log(SCFG_LOG_ERR, "Memory allocation failed\n");
    scfg_log(SCFG_LOG_WARNING, "format error\n");
    scfg_log(SCFG_LOG_INFO, "load %s failed\n", "/config/scfg.txt");
    scfg_log(SCFG_LOG_DEBUG, "No such configure item:%s\n", "NOPE");
    scfg_log(SCFG_LOG_DEFAULT, "update CFG_ID_DATAPATH_MODE 0x07 \n");
    scfg_log(SCFG_LOG_INFO, "unterminated");
    // Switched off before the capture is read, so a message that still got through would show in
    // the comparison.
    host_log::set_stderr(false);
    scfg_log(SCFG_LOG_INFO, "not printed\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<3>Memory allocation failed\n"
                                                      "<4>format error\n"
                                                      "<6>load /config/scfg.txt failed\n"
                                                      "<7>No such configure item:NOPE\n"
                                                      "update CFG_ID_DATAPATH_MODE 0x07 \n"
                                                      "<6>unterminated\n");
}

TEST_F(HostLog, ThreadsLogWholeMessages)
{
    constexpr int threads = 4, each = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < each; ++i)
                scfg_log(SCFG_LOG_DEBUG, "thread %d message %d\n", t, i);
        });
    for (std::thread &w : workers)
        w.join();

    // Taken after the joins, when no thread can still be adding records.
    const std::vector<host_log::record> records = host_log::take();
    ASSERT_EQ(records.size(), static_cast<size_t>(threads * each));
    // next[t] is the number expected from thread t. Threads may interleave, but 4 * 500 records
    // that count up from 0 in each thread leave no room for a lost or doubled message.
    std::vector<int> next(threads, 0);
    for (const host_log::record &r : records) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(r.text.c_str(), "thread %d message %d\n", &t, &i), 2) << r.text;
        // Keeps the index into next within bounds.
        ASSERT_TRUE(t >= 0 && t < threads);
        EXPECT_EQ(i, next[t]++); // each thread's messages in its own order
    }
}

} // namespace
