// SPDX-License-Identifier: GPL-2.0-only
// The exported writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

using test_support::datapath_line;
using test_support::log_lines;
using test_support::value_of;
using lines = std::vector<std::string>;

// Exercises the exported writes, by key and by TLV record, against the return code, the value in
// memory, the file's text and the log. SetUp() starts the store on a file that holds another
// item's line, so a first write of DATAPATH_MODE appends its own line there. A refused write has
// to leave memory and file as they were, while an accepted one returns SCFG_OK even where the
// value cannot reach the file. Loops over accepted writes by key start the store again per row, so
// a row does not see the value written before it.
class Write : public test_support::started_store {
protected:
    void SetUp() override
    {
        started_store::SetUp();
        start(content_);
    }
    const std::string content_ = "INT CFG_ID_BATTERY_BACKUP = 0x2;\n";
};

TEST_F(Write, EveryKeyFormWritesTheItem)
{
    // The number is the item's id, the same 4 that TlvSet puts in a record's type.
    for (const char *key : {"DATAPATH_MODE", "CFG_ID_DATAPATH_MODE", "4"}) {
        SCOPED_TRACE(key);
        start(content_);
        const uint8_t seven = 7;
        ASSERT_EQ(scfg_write(0, key, 1, &seven), SCFG_OK);
        uint8_t read_back = 0;
        ASSERT_EQ(scfg_read(0, "DATAPATH_MODE", 1, &read_back), SCFG_OK);
        EXPECT_EQ(read_back, 7);
        EXPECT_EQ(file(), content_ + datapath_line + "\n");
    }
    const uint8_t eight = 8;
    // A first argument other than 0 does not get the write refused.
    EXPECT_EQ(ax_scfg_write(0x5678, "DATAPATH_MODE", 1, &eight), SCFG_OK);
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x08");
}

TEST_F(Write, BadArgumentsChangeNothing)
{
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct row {
        const char *key;
        int32_t len;
        const void *buf;
        // Null where the refusal logs nothing: an unknown name, and 581, one past the id 580 that
        // TlvSet writes.
        const char *message; // after "<3>scfg_write: scfg: "
    } rows[] = {
        {nullptr, 1, bytes, "scfg_id[NULL], buf[non-NULL], len=[1]"},
        {"DATAPATH_MODE", 0, bytes, "scfg_id[\"DATAPATH_MODE\"], buf[non-NULL], len=[0]"},
        {"DATAPATH_MODE", 1, nullptr, "scfg_id[\"DATAPATH_MODE\"], buf[NULL], len=[1]"},
        {"MAC_ADDRESS", 5, bytes,
         "scfg_id[\"MAC_ADDRESS\"], buf[non-NULL], len=[5], below the item's length"},
        {"NOPE", 1, bytes, nullptr},
        {"581", 1, bytes, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.key ? r.key : "(none)");
        EXPECT_EQ(scfg_write(0, r.key, r.len, r.buf), SCFG_PARAM);
        if (r.message)
            EXPECT_EQ(log_lines(), lines{std::string("<3>scfg_write: scfg: ") + r.message});
        else
            EXPECT_TRUE(log_lines().empty());
        EXPECT_EQ(file(), content_);
    }
    // The other two writes name themselves; the TLV set names its item.
    EXPECT_EQ(ax_scfg_write(0, "DATAPATH_MODE", 0, bytes), SCFG_PARAM);
    EXPECT_EQ(log_lines(), lines{"<3>ax_scfg_write: scfg: scfg_id[\"DATAPATH_MODE\"], "
                                 "buf[non-NULL], len=[0]"});
    // Zeroed, so the length is 0 although the type set next is valid.
    scfg_tlv_record_t rec = {};
    rec.tlv.type = CFG_ID_DATAPATH_MODE;
    EXPECT_EQ(ax_device_config_tlv_set(0, &rec.tlv), SCFG_PARAM);
    EXPECT_EQ(log_lines(), lines{"<3>ax_device_config_tlv_set: scfg: scfg_id[\"DATAPATH_MODE\"], "
                                 "buf[non-NULL], len=[0]"});
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x01");
    // The refused five bytes would have put 4 and 5 in the first two places here. The explicit
    // length keeps the zero bytes in the expected string.
    EXPECT_EQ(value_of("MAC_ADDRESS").substr(3), std::string("\0\0\x01", 3));
}

TEST_F(Write, ALongerAreaGivesOnlyTheItemsLength)
{
    const uint8_t bytes[8] = {9, 2, 3, 4, 5, 6, 7, 8};
    // A length of -1 is accepted as longer than the item, while 0 is refused. One byte is taken,
    // the 9; those behind it are nonzero, so DMA_LSO_ACE_TEST staying 0 shows that they did not
    // spill into it.
    ASSERT_EQ(scfg_write(0, "DATAPATH_MODE", -1, bytes), SCFG_OK);
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x09");
    EXPECT_EQ(value_of("DMA_LSO_ACE_TEST"), std::string(1, '\0'));
}

// A write goes through the same reports as any change of a value: the update trace
// with the bit of value 1, the inconsistency report with the bit of value 8 (which
// start-up clears, so only a level set later has it).
TEST_F(Write, ReportsFollowTheDebugLevel)
{
    struct row {
        int level;
        lines logged;
    } rows[] = {
        {0, {}},
        {2, {}},
        {1, {"update: CFG_ID_DATAPATH_MODE = 0x09 "}},
        {8, {"<7>DATAPATH_MODE is inconsistent"}},
        {9, {"<7>DATAPATH_MODE is inconsistent", "update: CFG_ID_DATAPATH_MODE = 0x09 "}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.level);
        // A fresh start puts DATAPATH_MODE back to 1; writing 9 over the 9 of the row before would
        // be no change to report.
        start(content_);
        debug_level = r.level;
        const uint8_t nine = 9;
        ASSERT_EQ(scfg_write(0, "DATAPATH_MODE", 1, &nine), SCFG_OK);
        EXPECT_EQ(log_lines(), r.logged);
        debug_level = 0;
    }
}

// The record is only read: the operation takes it as const, so no write through it
// compiles.
template <typename Result, typename Id, typename Record>
constexpr bool takes_a_const_record(Result (*)(Id, Record *))
{
    // Record is deduced from the operation's own parameter and keeps its const, so a signature
    // that drops it fails the static_assert below at compile time.
    return std::is_const_v<Record>;
}
static_assert(takes_a_const_record(&ax_device_config_tlv_set));

TEST_F(Write, TlvSet)
{
    alignas(4) uint8_t record[8 + 64] = {};
    auto *tlv = reinterpret_cast<ax_device_config_tlv_t *>(record);
    EXPECT_EQ(ax_device_config_tlv_set(0, nullptr), SCFG_PARAM);
    // 0xFFFFFFFF would be -1 as a signed number and slip under a check of the upper bound alone.
    for (uint32_t type : {581u, 0xFFFFFFFFu}) {
        tlv->type = type;
        tlv->len = 1;
        EXPECT_EQ(ax_device_config_tlv_set(0, tlv), SCFG_PARAM);
    }
    EXPECT_TRUE(log_lines().empty());

    tlv->type = 4;
    tlv->len = 0;
    EXPECT_EQ(ax_device_config_tlv_set(0, tlv), SCFG_PARAM);
    lines logged = log_lines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("len=[0]"), std::string::npos);

    tlv->len = 1;
    tlv->value[0] = 7;
    EXPECT_EQ(ax_device_config_tlv_set(0, tlv), SCFG_OK);
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");

    tlv->type = 580;
    tlv->len = 4;
    const uint8_t word[4] = {0x10, 0x20, 0x30, 0x40};
    std::memcpy(tlv->value, word, 4);
    EXPECT_EQ(ax_device_config_tlv_set(0, tlv), SCFG_OK);
    // The four bytes come back in the record's order, with no conversion.
    EXPECT_EQ(value_of("XGPN_ACTP_TOZ"), "\x10\x20\x30\x40");
    EXPECT_NE(file().find("CFG_ID_XGPN_ACTP_TOZ"), std::string::npos);

    tlv->type = 456; // MAC_ADDRESS, 6 bytes: a shorter record would be read past its end
    tlv->len = 4;
    EXPECT_EQ(ax_device_config_tlv_set(0, tlv), SCFG_PARAM);
}

TEST_F(Write, WithoutTheMutexTheValueStaysInMemoryOnly)
{
    // SetUp() has already started the store with a mutex, so the fault needs a second start-up to
    // act on.
    host_faults::fail_nth(host_faults::call::mutex_init, 1);
    start_again();
    const uint8_t seven = 7;
    ASSERT_EQ(scfg_write(0, "DATAPATH_MODE", 1, &seven), SCFG_OK);
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
    // SCFG_OK above answers for the value in memory; without the mutex the file keeps its text and
    // a warning says so.
    EXPECT_EQ(file(), content_);
    EXPECT_EQ(log_lines(),
              lines{"<4>ax-scfg: no scfg_mutex; CFG_ID_DATAPATH_MODE is kept in memory only"});
}

} // namespace
