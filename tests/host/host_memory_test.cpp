// SPDX-License-Identifier: GPL-2.0-only
// The host's kernel and layer memory: interchangeable allocations and releases,
// the counters, and allocation faults.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "host/faults.h"
#include "core/seam/kernel_api.h"

namespace {

using host_faults::call;

// Checks that the kernel-style and ax_ memory calls share one set of counters and faults. That
// state is process-wide, and reset() clears the counts and armed faults but not the number of live
// blocks. The fixture therefore notes the live blocks at the start and expects the same number at
// the end, so each test has to release what it takes.
class HostMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_faults::reset();
        live_ = host_faults::live_allocations();
    }
    void TearDown() override
    {
        host_faults::reset();
        EXPECT_EQ(host_faults::live_allocations(), live_);
    }

    long live_ = 0;
};

TEST_F(HostMemory, EveryBlockIsCountedAndReleasedByEitherRelease)
{
    void *a = scfg_kmalloc(16);
    char *b = scfg_kstrdup("eth0");
    void *c = ax_malloc(0); // a block all the same: none means failure
    void *d = ax_malloc(8);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_STREQ(b, "eth0");
    EXPECT_EQ(host_faults::live_allocations(), live_ + 4);
    EXPECT_EQ(host_faults::allocations(), 4u);
    EXPECT_EQ(host_faults::calls(call::allocation), 4u);

    // Each block goes back through the other family of calls than the one that made it.
    ax_free(a);
    ax_free(b);
    kfree(c);
    kfree(d);
    kfree(nullptr);
    ax_free(nullptr);
    EXPECT_EQ(host_faults::live_allocations(), live_);
    EXPECT_EQ(scfg_kstrdup(nullptr), nullptr);
}

TEST_F(HostMemory, TheNthAllocationOfAnyKindFails)
{
    // Both faults are armed before the first call, so 2 and 4 count from the same point.
    host_faults::fail_nth(call::allocation, 2);
    host_faults::fail_nth(call::allocation, 4);
    void *first = ax_malloc(4);
    EXPECT_EQ(scfg_kstrdup("x"), nullptr);
    void *third = scfg_kmalloc(4);
    EXPECT_EQ(ax_malloc(4), nullptr);
    void *fifth = scfg_kstrdup("y");
    EXPECT_TRUE(first && third && fifth);
    // One counter holds attempts, the other successes: five calls, two of them failed, leave
    // three.
    EXPECT_EQ(host_faults::calls(call::allocation), 5u);
    EXPECT_EQ(host_faults::allocations(), 3u);
    kfree(first);
    kfree(third);
    kfree(fifth);

    // "From now": counted from the calls made so far.
    host_faults::fail_nth(call::allocation, 1);
    // Five calls are already counted, so the armed 1 means the sixth.
    EXPECT_EQ(scfg_kmalloc(1), nullptr);
    host_faults::fail_nth(call::allocation, 0); // arms nothing
    void *block = scfg_kmalloc(1);
    EXPECT_NE(block, nullptr);
    kfree(block);
}

TEST_F(HostMemory, FailAllLastsUntilResetAndResetKeepsTheLiveCount)
{
    void *held = scfg_kmalloc(8);
    host_faults::fail_all(call::allocation);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ax_malloc(8), nullptr);
    // One block held and three refused: failed attempts count as calls.
    EXPECT_EQ(host_faults::calls(call::allocation), 4u);

    host_faults::reset();
    EXPECT_EQ(host_faults::calls(call::allocation), 0u);
    EXPECT_EQ(host_faults::allocations(), 0u);
    // The held block outlives the reset; forgetting it would put the count one too low once it is
    // freed.
    EXPECT_EQ(host_faults::live_allocations(), live_ + 1);
    void *again = ax_malloc(8);
    EXPECT_NE(again, nullptr);
    kfree(again);
    kfree(held);
}

TEST_F(HostMemory, CountersHoldUnderThreads)
{
    constexpr int threads = 4, each = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < each; ++i) {
                char *text = scfg_kstrdup("abc");
                // Returns from this lambda only, so the other threads run on and are still joined.
                ASSERT_NE(text, nullptr);
                kfree(text);
            }
        });
    for (std::thread &w : workers)
        w.join();
    EXPECT_EQ(host_faults::allocations(), static_cast<unsigned long>(threads * each));
    EXPECT_EQ(host_faults::live_allocations(), live_);
}

} // namespace
