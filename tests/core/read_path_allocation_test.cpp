// SPDX-License-Identifier: GPL-2.0-only
// The read path takes no memory: reads and TLV gets, successful or refused, make no
// allocation through the store's allocators (scfg_kmalloc, scfg_kstrdup,
// ax_malloc), which the host platform counts.
#include <gtest/gtest.h>

#include <string>

#include "core/access/module_globals.h"
#include "host/faults.h"
#include "core/registry/cfg_item.h"
#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

class ReadPathAllocation : public test_support::started_store {
protected:
    // Every item read every way, and the refusals of each operation.
    void read_everything()
    {
        uint8_t buf[SCFG_MAX_ITEM_LEN];
        alignas(ax_device_config_tlv_t)
            uint8_t record[sizeof(ax_device_config_tlv_t) + SCFG_MAX_ITEM_LEN];
        auto *tlv = reinterpret_cast<ax_device_config_tlv_t *>(record);
        for (uint32_t id = 0; id < scfg_item_count; ++id) {
            const std::string name = ax_cfg_id[id].name;
            const std::string prefixed = std::string(scfg_id_prefix) + name;
            const std::string number = std::to_string(id);
            ASSERT_EQ(scfg_read(0, name.c_str(), sizeof(buf), buf), SCFG_OK) << name;
            ASSERT_EQ(scfg_read(0, prefixed.c_str(), sizeof(buf), buf), SCFG_OK) << name;
            ASSERT_EQ(ax_scfg_read(0xFFFF, number.c_str(), sizeof(buf), buf), SCFG_OK) << name;
            tlv->type = id;
            ASSERT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_OK) << name;
            if (ax_cfg_id[id].length > 1) {
                ASSERT_EQ(scfg_read(0, name.c_str(), 1, buf), SCFG_ERROR) << name;
            }
        }
        EXPECT_EQ(scfg_read(0, "NOPE", sizeof(buf), buf), SCFG_ERROR);
        EXPECT_EQ(scfg_read(0, "581", sizeof(buf), buf), SCFG_ERROR);
        EXPECT_EQ(scfg_read(0, "API_VERSION", 0, buf), SCFG_PARAM);
        EXPECT_EQ(scfg_read(0, nullptr, sizeof(buf), buf), SCFG_PARAM);
        tlv->type = scfg_item_count;
        EXPECT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_PARAM);
        EXPECT_EQ(ax_device_config_tlv_get(0, nullptr), SCFG_PARAM);
    }
};

// With the "read" trace on as well: the trace line is rendered on the stack.  The
// host log sink keeps each message in a string of its own; that is the platform's
// memory, not the store's, and the counters leave it out.
TEST_F(ReadPathAllocation, ReadsAndTlvGetsAllocateNothing)
{
    start("CHAR CFG_ID_DATAPATH_MODE = 3;\nMAC CFG_ID_MAC_ADDRESS = 00:11:22:33:44:55;\n");
    for (const int level : {0, int{scfg_debug_read}}) {
        SCOPED_TRACE("debug_level " + std::to_string(level));
        debug_level = level;
        host_faults::reset();
        const long live = host_faults::live_allocations();
        read_everything();
        EXPECT_EQ(host_faults::allocations(), 0u);
        EXPECT_EQ(host_faults::live_allocations(), live);
        host_log::clear();
    }

    // The counters do see the store's allocations: a write takes its buffers.
    debug_level = 0;
    host_faults::reset();
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_GT(host_faults::allocations(), 0u);
}

} // namespace
