// SPDX-License-Identifier: GPL-2.0-only
// Reads and writes from many threads: no torn value, and a file that holds what the
// store holds.  Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/registry/value_copy.h"
#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

using test_support::value_of;

class Concurrency : public test_support::started_store {};

// Every value written fills the item with one repeated byte, so a read that mixes
// two writes shows two different bytes.
bool uniform(const uint8_t *bytes, size_t n)
{
    for (size_t i = 1; i < n; ++i)
        if (bytes[i] != bytes[0])
            return false;
    return true;
}

TEST_F(Concurrency, ReadsNeverSeeTornValues)
{
    start("# board\n");
    host_log::set_record(false);
    const char *items[] = {"MAC_ADDRESS", "FAKE_WAN_MC_VID", "CFG_ID_L3QM_EQ_CFG4_VALUES"};
    const uint32_t lengths[] = {6, 64, 64};
    std::atomic<bool> stop{false};
    std::atomic<long> torn{0}, reads{0};
    std::atomic<int> readers_running{4};
    std::atomic<int> rounds_with_reads{0};

    // Every value in play is uniform, the first ones included.
    for (const char *item : items) {
        uint8_t zeros[64] = {};
        ASSERT_EQ(scfg_write(0, item, 64, zeros), SCFG_OK);
    }

    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w)
        threads.emplace_back([&, w] {
            for (int round = 1; round <= 20; ++round) {
                const long seen = reads.load();
                for (int i = 0; i < 3; ++i) {
                    uint8_t bytes[64];
                    std::memset(bytes, (w * 64 + round) & 0xff, sizeof(bytes));
                    EXPECT_EQ(scfg_write(0, items[i], 64, bytes), SCFG_OK);
                }
                // The next round waits for a read, so reads and writes interleave.
                while (reads.load() == seen && readers_running.load() > 0)
                    std::this_thread::yield();
                rounds_with_reads += reads.load() != seen;
            }
        });
    for (int r = 0; r < 4; ++r)
        threads.emplace_back([&, r] {
            // Counted down however the reader ends, so no writer waits for it in vain.
            struct leaving {
                std::atomic<int> &running;
                ~leaving() { --running; }
            } counted{readers_running};
            alignas(4) uint8_t record[8 + 64];
            auto *tlv = reinterpret_cast<ax_device_config_tlv_t *>(record);
            while (!stop.load()) {
                for (int i = 0; i < 3; ++i) {
                    uint8_t bytes[64];
                    if (r % 2) {
                        ASSERT_EQ(scfg_read(0, items[i], 64, bytes), SCFG_OK);
                    } else {
                        tlv->type =
                            static_cast<uint32_t>(lookup_config_item_by_id(items[i]) - ax_cfg_id);
                        ASSERT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_OK);
                        std::memcpy(bytes, tlv->value, tlv->len);
                    }
                    torn += !uniform(bytes, lengths[i]);
                    ++reads;
                }
            }
        });
    for (int w = 0; w < 3; ++w)
        threads[w].join();
    stop = true;
    for (size_t t = 3; t < threads.size(); ++t)
        threads[t].join();
    host_log::set_record(true);

    EXPECT_EQ(rounds_with_reads.load(), 3 * 20);
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
    std::string held[3];
    for (int i = 0; i < 3; ++i)
        held[i] = value_of(items[i]);
    // The file holds what the store holds: a fresh start gives the same values.
    start_again();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(value_of(items[i]), held[i]) << items[i];
}

// A store that lands between a read's copy and its check makes the read copy again:
// it gives the stored value, never the one the store replaced.  Both read paths.
TEST_F(Concurrency, AReadThatAStoreOverlapsIsRetried)
{
    start("# board\n");
    const cfg_item *mac = lookup_config_item_by_id("MAC_ADDRESS");
    const uint8_t stored[6] = {0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5};
    for (bool by_record : {false, true}) {
        SCOPED_TRACE(by_record ? "TLV" : "by name");
        start_again();
        bool copied_again = false;
        host_faults::during_nth_read_copy(1, [&] { scfg_value_publish(mac, stored); });
        host_faults::during_nth_read_copy(2, [&] { copied_again = true; });
        alignas(4) uint8_t record[8 + 64] = {};
        auto *tlv = reinterpret_cast<ax_device_config_tlv_t *>(record);
        tlv->type = scfg_item_id(mac);
        if (by_record)
            ASSERT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_OK);
        else
            ASSERT_EQ(scfg_read(0, "MAC_ADDRESS", 6, tlv->value), SCFG_OK);
        host_faults::reset();
        EXPECT_TRUE(copied_again);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(tlv->value), 6),
                  std::string(reinterpret_cast<const char *>(stored), 6));
    }
}

// A read that begins while a store is in progress waits for the store to end and
// gives the stored value: the store stops after it has begun, a reader starts,
// and the store goes on only once the reader has found it in progress.
TEST_F(Concurrency, AReadThatBeginsDuringAStoreWaitsForIt)
{
    start("# board\n");
    const cfg_item *mac = lookup_config_item_by_id("MAC_ADDRESS");
    const uint8_t stored[6] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    for (bool by_record : {false, true}) {
        SCOPED_TRACE(by_record ? "TLV" : "by name");
        start_again();
        host_faults::reset();
        scfg_tlv_fixed_t rec = {};
        rec.type = scfg_item_id(mac);
        uint32_t status = SCFG_ERROR;
        std::thread reader;
        bool reader_waited = false;
        host_faults::during_nth_store(1, [&] {
            reader = std::thread([&] {
                status = by_record ? ax_device_config_tlv_get(0, scfg_tlv(&rec))
                                   : scfg_read(0, "MAC_ADDRESS", 6, rec.value);
            });
            for (int i = 0; i < 20000 && host_faults::reads_waited() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            reader_waited = host_faults::reads_waited() > 0;
        });
        scfg_value_publish(mac, stored);
        reader.join();
        host_faults::reset();
        EXPECT_TRUE(reader_waited);
        EXPECT_EQ(status, SCFG_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(rec.value), 6),
                  std::string(reinterpret_cast<const char *>(stored), 6));
    }
}

} // namespace
