// SPDX-License-Identifier: GPL-2.0-only
// Reads and applying text values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/access/update.h"
#include "core/registry/cfg_item.h"
#include "tests/support/store_fixture.h"
#include "vuzarad/scfg.h"

namespace {

using test_support::log_lines;
using test_support::value_of;
using lines = std::vector<std::string>;

using Access = test_support::bound_pool_test;

// A positive length shorter than the item is refused with nothing written. A longer one, or -1,
// gives the item's own length and no more: API_VERSION yields its 2 bytes for 2, 100 and -1 alike.
TEST_F(Access, ReadLengthCases)
{
    struct row {
        const char *key;
        int32_t len;
        uint32_t status;
        std::string written; // the area's first bytes afterwards; the rest stays 0xEE
    } rows[] = {
        {"API_VERSION", 2, SCFG_OK, "\x01\x07"},
        {"API_VERSION", 1, SCFG_ERROR, ""},
        {"API_VERSION", 100, SCFG_OK, "\x01\x07"},
        {"API_VERSION", -1, SCFG_OK, "\x01\x07"},
        {"1", 4, SCFG_OK, std::string("\x01\0\0\0", 4)},
        {"CFG_ID_ETH_INTF0_NAME", 16, SCFG_OK, std::string("eth0") + std::string(12, '\0')},
        {"PON_VENDOR_ID", 4, SCFG_OK, "VLMR"},
        {"XGPN_ACTP_TOZ", 4, SCFG_OK, std::string("\x80\x38\x01\x00", 4)},
        {"NOPE", 64, SCFG_ERROR, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.key) + " len " + std::to_string(r.len));
        uint8_t area[128];
        std::memset(area, 0xEE, sizeof(area));
        EXPECT_EQ(scfg_read(0, r.key, r.len, area), r.status);
        // For a refused read the expected text is empty, so this compares nothing and the loop
        // below checks the whole area from byte 0.
        EXPECT_EQ(std::string(reinterpret_cast<char *>(area), r.written.size()), r.written);
        for (size_t i = r.written.size(); i < sizeof(area); ++i)
            ASSERT_EQ(area[i], 0xEE) << i;
        EXPECT_TRUE(log_lines().empty());
    }
}

TEST_F(Access, FloodingDomainIsReadWhole)
{
    // Its default: the words 3, 4, 5, 6, 0x10, 7, 0xFF, 0xFF, little-endian.
    const std::string words("\x03\0\0\0\x04\0\0\0\x05\0\0\0\x06\0\0\0"
                            "\x10\0\0\0\x07\0\0\0\xff\0\0\0\xff\0\0\0",
                            32);
    // The name and the item id must lead to the same 32 bytes.
    for (const char *key : {"FLOODING_DOMAIN_1", "22"}) {
        SCOPED_TRACE(key);
        // One byte longer than the item, so that a write past its end shows in area[32].
        char area[33];
        std::memset(area, 0xEE, sizeof(area));
        ASSERT_EQ(scfg_read(0, key, 32, area), SCFG_OK);
        EXPECT_EQ(std::string(area, 32), words);
        EXPECT_EQ(area[32], '\xEE');
    }
}

// The message names the call and the key, and shows which argument is missing
// without any address.
TEST_F(Access, MissingArgumentsAreReported)
{
    uint8_t area[8] = {};
    EXPECT_EQ(scfg_read(0, "API_VERSION", 0, area), SCFG_PARAM);
    EXPECT_EQ(log_lines(), lines{"<3>scfg_read: scfg error: scfg_id[\"API_VERSION\"], "
                                 "buf[non-NULL], len=[0]"});
    EXPECT_EQ(scfg_read(0, nullptr, 2, area), SCFG_PARAM);
    EXPECT_EQ(log_lines(),
              lines{"<3>scfg_read: scfg error: scfg_id[NULL], buf[non-NULL], len=[2]"});
    EXPECT_EQ(ax_scfg_read(0, "API_VERSION", 2, nullptr), SCFG_PARAM);
    EXPECT_EQ(log_lines(), lines{"<3>ax_scfg_read: scfg error: scfg_id[\"API_VERSION\"], "
                                 "buf[NULL], len=[2]"});
}

// A key is the caller's text (a driver may pass one from user space): the message
// stays one line of printable text, and shows 64 bytes of the key at most, marked
// when it cuts the key.
TEST_F(Access, RefusedKeyIsShownEscapedAndMarkedWhenCut)
{
    uint8_t area[8] = {};
    const std::string k64(64, 'K');
    const struct row {
        std::string key, shown;
    } rows[] = {
        {"\x1b[2J\nscfg_read: forged", "\\x1b[2J\\nscfg_read: forged"},
        {"tab\there\r\x7f\x80\x9b\xc3\xa4", "tab\\x09here\\x0d\\x7f\\x80\\x9b\\xc3\\xa4"},
        {k64, k64},
        {k64 + "K", k64 + "..."},
        {std::string(299, 'k'), std::string(64, 'k') + "..."},
        {std::string(63, 'K') + "\x1b" + "tail", std::string(63, 'K') + "\\x1b..."},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.shown);
        EXPECT_EQ(scfg_read(0, r.key.c_str(), 0, area), SCFG_PARAM);
        EXPECT_EQ(log_lines(), lines{"<3>scfg_read: scfg error: scfg_id[\"" + r.shown +
                                     "\"], buf[non-NULL], len=[0]"});
    }
    EXPECT_EQ(scfg_update("\x1b[1mNOPE\n", "1"), SCFG_ERROR);
    EXPECT_EQ(log_lines(), lines{"<7>No such configure item:\\x1b[1mNOPE\\n"});
}

TEST_F(Access, ReadTraceFollowsDebugLevel)
{
    uint8_t area[64];
    // Bit 1 of debug_level, value 2, turns on the trace of reads. Its lines carry no level prefix.
    debug_level = 2;
    EXPECT_EQ(scfg_read(0, "API_VERSION", 2, area), SCFG_OK);
    EXPECT_EQ(log_lines(), lines{"read: CFG_ID_API_VERSION = {0x1,0x7} "});
    // A refused read leaves no trace, so the next check of the log finds the PASSWD line alone.
    EXPECT_EQ(scfg_read(0, "API_VERSION", 1, area), SCFG_ERROR);
    // The read itself succeeds and fills the buffer; only the trace hides a secret item's value.
    EXPECT_EQ(ax_scfg_read(0xFFFF, "PASSWD", 12, area), SCFG_OK);
    EXPECT_EQ(log_lines(), lines{"read: CFG_ID_PASSWD = <hidden> "});

    ax_device_config_tlv_t *tlv = reinterpret_cast<ax_device_config_tlv_t *>(area);
    tlv->type = 0;
    // Reads through the TLV call are not traced, although the bit is still set.
    EXPECT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_OK);
    EXPECT_TRUE(log_lines().empty());

    // 0xFD has each of the low eight bits set except bit 1, so none of the others may turn the
    // read trace on.
    debug_level = 0xFD;
    EXPECT_EQ(scfg_read(0, "API_VERSION", 2, area), SCFG_OK);
    EXPECT_TRUE(log_lines().empty());
}

// The caller sets the type, which is an item id, and the call fills in the length and the value.
TEST_F(Access, TlvGet)
{
    // Eight bytes for type and len, then room for the 64 value bytes that item 20 needs below.
    alignas(4) uint8_t record[8 + 64];
    auto *tlv = reinterpret_cast<ax_device_config_tlv_t *>(record);
    struct row {
        uint32_t type;
        uint32_t len;
        std::string value;
    } rows[] = {
        {0, 2, "\x01\x07"},
        {580, 4, std::string("\x80\x38\x01\x00", 4)},
        {466, 1, std::string("\0", 1)},
    };
    for (const row &r : rows) {
        std::memset(record, 0xEE, sizeof(record));
        tlv->type = r.type;
        ASSERT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_OK);
        EXPECT_EQ(tlv->len, r.len);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(tlv->value), r.len), r.value);
        // The byte after the value keeps its fill: a short value is not padded.
        EXPECT_EQ(tlv->value[r.len], 0xEE);
    }
    tlv->type = 20; // FAKE_WAN_MC_VID
    ASSERT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_OK);
    EXPECT_EQ(tlv->len, 64u);
    EXPECT_EQ(tlv->value[0], 0xEF);
    // Byte 60 starts the last 4-byte word of the 64, so the copy is seen to reach the item's end.
    EXPECT_EQ(tlv->value[60], 0xFE);

    // 581 is the first id past the table, and the other is the largest the field can hold. An
    // untouched len shows that the refusal comes before anything is written.
    for (uint32_t type : {581u, 0xFFFFFFFFu}) {
        std::memset(record, 0xEE, sizeof(record));
        tlv->type = type;
        EXPECT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_PARAM);
        EXPECT_EQ(tlv->len, 0xEEEEEEEEu);
    }
    EXPECT_EQ(ax_device_config_tlv_get(0, nullptr), SCFG_PARAM);
    // Unlike scfg_read, the TLV call refuses a missing argument without a message.
    EXPECT_TRUE(log_lines().empty());
}

TEST(AccessUnbound, EverythingFailsBeforeBinding)
{
    // This leaves each item's value pointer null, as it is before scfg_bind_values runs.
    host_module::unload_state();
    uint8_t area[8 + 64];
    std::memset(area, 0xEE, sizeof(area));
    // The key is in the table and 64 bytes are more than enough, so only the null value pointer
    // can make this fail.
    EXPECT_EQ(scfg_read(0, "API_VERSION", 64, area), SCFG_ERROR);
    auto *tlv = reinterpret_cast<ax_device_config_tlv_t *>(area);
    tlv->type = 0;
    EXPECT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_ERROR);
    // Offset 8 is the first value byte, just past type and len.
    EXPECT_EQ(area[8], 0xEE);
}

TEST_F(Access, UpdateResolvesEveryKeyForm)
{
    // The prefixed name, the bare name and the id all reach one item, and leading zeros in an id
    // change nothing.
    for (const char *key : {"CFG_ID_DATAPATH_MODE", "DATAPATH_MODE", "4", "0004"}) {
        SCOPED_TRACE(key);
        rebind();
        EXPECT_EQ(scfg_update(key, "3"), SCFG_OK);
        EXPECT_EQ(value_of("DATAPATH_MODE"), "\x03");
    }
}

TEST_F(Access, UpdateRefusals)
{
    // Names are case-sensitive, a prefix with nothing after it names no item, and 581 is past the
    // last id. The message repeats the key as it was given.
    for (const char *key : {"NOPE", "datapath_mode", "CFG_ID_", "581", ""}) {
        EXPECT_EQ(scfg_update(key, "3"), SCFG_ERROR);
        EXPECT_EQ(log_lines(), lines{std::string("<7>No such configure item:") + key});
    }
    // The item is one byte wide, so 256 is one too many, and a leading space is not skipped.
    for (const char *value : {"256", "", " 5"}) {
        EXPECT_EQ(scfg_update("DATAPATH_MODE", value), SCFG_PARSE_FAILED);
        EXPECT_EQ(log_lines(), lines{"<4>ax-scfg: value of DATAPATH_MODE parse failed"});
    }
    // The warning shows the caller's spelling of the key, prefix included, not the name in the
    // table.
    EXPECT_EQ(scfg_update("CFG_ID_DATAPATH_MODE", "xyz"), SCFG_PARSE_FAILED);
    EXPECT_EQ(log_lines(), lines{"<4>ax-scfg: value of CFG_ID_DATAPATH_MODE parse failed"});
    EXPECT_EQ(scfg_update("MAC_ADDRESS", "00-11-22-33-44-55"), SCFG_PARSE_FAILED);
    // Empties the log of the MAC address warning, whose text is not checked.
    log_lines();
    // Refused updates must leave the stored values as they were.
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x01");
    EXPECT_EQ(value_of("MAC_ADDRESS").substr(3), std::string("\0\0\x01", 3));
}

TEST_F(Access, UpdateFillsAndCutsToTheItemLength)
{
    // Missing elements are filled with zeros and surplus ones dropped: API_VERSION, 2 bytes,
    // stores 5,0 for "5" and 5,6 for "5,6,7". In NI0_DRV_INIT each number takes a 4-byte word, low
    // byte first. A name of 16 characters or more fills its item and leaves no room for a NUL.
    struct row {
        const char *key;
        const char *text;
        std::string stored;
    } rows[] = {
        {"API_VERSION", "5", std::string("\x05\0", 2)},
        {"API_VERSION", "5,6,7", "\x05\x06"},
        {"NI0_DRV_INIT", "1,2", std::string("\x01\0\0\0\x02\0\0\0\0\0\0\0", 12)},
        {"ETH_INTF0_NAME", "wan0", std::string("wan0") + std::string(12, '\0')},
        {"ETH_INTF0_NAME", "abcdefghijklmnopqrs", "abcdefghijklmnop"},
        {"ETH_INTF0_NAME", "", std::string(16, '\0')},
        {"MAC_ADDRESS", "00:11:22:33:44:55", std::string("\x00\x11\x22\x33\x44\x55", 6)},
        {"HW_YEAR_WEEK", "7, 8", std::string("\x07\x08\0\0", 4)},
        {"API_VERSION", "1,2,3,4,5,6,7,8,9,10", "\x01\x02"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        // The item after it in the pool keeps its bytes.
        const cfg_item *next = lookup_config_item_by_id(r.key) + 1;
        // Binding lays the values out in table order, so the next record's bytes begin where this
        // item's end and would show an overrun.
        const std::string next_before = value_of(next->name);
        EXPECT_EQ(scfg_update(r.key, r.text), SCFG_OK);
        EXPECT_EQ(value_of(r.key), r.stored);
        EXPECT_EQ(value_of(next->name), next_before) << next->name;
    }
    // Cutting a value that is too long is not reported.
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(Access, DebugReportsOfUpdates)
{
    // Bit 3, value 8, reports an update that changes the stored bytes. The comparison is with the
    // current value, not the default: the first "7" replaces 1 and is reported, the second finds 7
    // and is not.
    debug_level = 8;
    EXPECT_EQ(scfg_update("DATAPATH_MODE", "1"), SCFG_OK);
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(scfg_update("DATAPATH_MODE", "7"), SCFG_OK);
    EXPECT_EQ(log_lines(), lines{"<7>DATAPATH_MODE is inconsistent"});
    EXPECT_EQ(scfg_update("DATAPATH_MODE", "7"), SCFG_OK);
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(scfg_update("CFG_ID_API_VERSION", "9,9"), SCFG_OK);
    // Here the name comes from the table, so the key's prefix is gone.
    EXPECT_EQ(log_lines(), lines{"<7>API_VERSION is inconsistent"});

    // 9 sets bits 3 and 0, which gives both messages, the change report first.
    debug_level = 9;
    EXPECT_EQ(scfg_update("DATAPATH_MODE", "8"), SCFG_OK);
    EXPECT_EQ(log_lines(),
              (lines{"<7>DATAPATH_MODE is inconsistent", "update: CFG_ID_DATAPATH_MODE = 0x08 "}));
    debug_level = 1;
    // The value is already 8, yet bit 0 traces the update all the same, and under the item's name
    // although the key was an id.
    EXPECT_EQ(scfg_update("4", "8"), SCFG_OK);
    EXPECT_EQ(log_lines(), lines{"update: CFG_ID_DATAPATH_MODE = 0x08 "});
    EXPECT_EQ(scfg_update("NOPE", "8"), SCFG_ERROR);
    EXPECT_EQ(log_lines(), lines{"<7>No such configure item:NOPE"});

    // Bit 1 concerns reads alone, so even a change from 8 to 9 goes unmentioned.
    debug_level = 2;
    EXPECT_EQ(scfg_update("DATAPATH_MODE", "9"), SCFG_OK);
    EXPECT_TRUE(log_lines().empty());
}

} // namespace
