// SPDX-License-Identifier: GPL-2.0-only
// A rewrite cut short at any byte or failing at any call leaves the configuration
// file with its complete old content or its complete new content, and the next
// start-up applies one of the two.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

using test_support::datapath_line;
using test_support::value_of;

class PowerCut : public test_support::started_store {
protected:
    // How a write is stopped: by a power cut, which leaves the disk as it is, or by
    // a failed call, after which the rewrite cleans up.
    enum class stop { power_cut, failed_call };

    // Writes DATAPATH_MODE 7 over `old` (none: no file) under `fault`, then checks
    // the file, the warning and the next start-up.
    template <typename Fault>
    void check(const std::string *old, const std::string &next, stop how, Fault fault)
    {
        start(old);
        const long live = host_faults::live_allocations();
        fault();
        EXPECT_EQ(write_datapath_mode(7), SCFG_OK);
        host_faults::reset();
        EXPECT_EQ(host_faults::live_allocations(), live);

        const bool exists = std::filesystem::exists(path_);
        const std::string now = exists ? file() : "";
        const bool is_new = exists && now == next;
        if (old)
            EXPECT_TRUE(is_new || now == *old) << testing::PrintToString(now);
        else // a new file comes by the rename alone: whole, or missing as it was
            EXPECT_TRUE(is_new || !exists) << testing::PrintToString(now);

        // A value that did not reach the file is reported.
        const std::vector<std::string> logged = test_support::log_lines();
        const bool warned =
            !logged.empty() && logged.back().starts_with("<4>ax-scfg: " + path_) &&
            logged.back().ends_with("; CFG_ID_DATAPATH_MODE is kept in memory only");
        EXPECT_EQ(warned, !is_new) << testing::PrintToString(logged);

        // A failed call leaves no temporary file behind; a power cut may.
        if (how != stop::power_cut) {
            EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
        }

        start_again();
        EXPECT_EQ(value_of("DATAPATH_MODE"), is_new ? "\x07" : old ? "\x03" : "\x01");
        std::filesystem::remove(path_ + ".tmp");
        if (!old)
            std::filesystem::remove(path_);
    }

    // How many calls of each kind a clean write makes.
    unsigned clean_calls(const std::string *old, host_faults::call call)
    {
        start(old);
        host_faults::reset();
        EXPECT_EQ(write_datapath_mode(7), SCFG_OK);
        const unsigned calls = host_faults::calls(call);
        if (!old)
            std::filesystem::remove(path_);
        return calls;
    }
};

const std::string old_content = "INT CFG_ID_BATTERY_BACKUP = 0x2;\n"
                                "CHAR CFG_ID_DATAPATH_MODE = 3; # keep\n"
                                "# tail\n";
const std::string new_content =
    "INT CFG_ID_BATTERY_BACKUP = 0x2;\n" + datapath_line + " # keep\n# tail\n";

TEST_F(PowerCut, AfterEveryByte)
{
    for (uint64_t cut = 0; cut <= new_content.size(); ++cut) {
        SCOPED_TRACE(cut);
        check(&old_content, new_content, stop::power_cut,
              [cut] { host_faults::power_cut_after(cut); });
    }
}

TEST_F(PowerCut, AfterEveryByteOfANewFile)
{
    const std::string line = datapath_line + "\n";
    for (uint64_t cut = 0; cut <= line.size(); ++cut) {
        SCOPED_TRACE(cut);
        check(nullptr, line, stop::power_cut, [cut] { host_faults::power_cut_after(cut); });
    }
}

TEST_F(PowerCut, AtEveryCall)
{
    using host_faults::call;
    const std::string line = datapath_line + "\n";
    for (const std::string *old : {&old_content, static_cast<const std::string *>(nullptr)}) {
        const std::string &next = old ? new_content : line;
        for (call c : {call::open, call::read, call::write, call::sync, call::close, call::rename,
                       call::sync_dir, call::unlink, call::resolve, call::allocation, call::owner,
                       call::lock, call::same}) {
            const unsigned calls = clean_calls(old, c);
            for (unsigned n = 1; n <= calls; ++n) {
                SCOPED_TRACE(testing::Message() << (old ? "file" : "no file") << " call "
                                                << static_cast<int>(c) << " #" << n);
                check(old, next, stop::failed_call, [c, n] { host_faults::fail_nth(c, n); });
            }
        }
    }
}

} // namespace
