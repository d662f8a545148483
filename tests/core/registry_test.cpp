// SPDX-License-Identifier: GPL-2.0-only
// The item table, the value pool and key resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/module_state.h"
#include "core/registry/cfg_item.h"
#include "core/registry/value_copy.h"
#include "tests/support/store_fixture.h"

namespace {

using Registry = test_support::bound_pool_test;

// The offset is a pointer difference from the pool's first byte, so it has a meaning only for an
// item that is already bound; before binding, value is null.
uint32_t pool_position(const cfg_item &item)
{
    return static_cast<uint32_t>(item.value - scfg_values_mem.bytes);
}

// Items lie in the pool in id order, and ids follow the byte order of the names. That is why 88_95
// (id 394) comes before 8_15 (id 395): '8' sorts below '_'. For the same reason NEXTHOP_AGING_TIME
// precedes the NE_ names. The rows also pin sizes: ids 466 and 467 start at 2354 and 2355, so id
// 466 takes a single byte with no padding after it.
TEST_F(Registry, IdsAndPoolPositionsOfTheCatalogue)
{
    struct row {
        uint32_t id;
        const char *name;
        uint32_t position;
    } rows[] = {
        {0, "API_VERSION", 0},
        {1, "BATTERY_BACKUP", 2},
        {4, "DATAPATH_MODE", 14},
        {22, "FLOODING_DOMAIN_1", 227},
        {382, "L3TE_VOQ_104_111_THRSH_PROFILE", 1969},
        {385, "L3TE_VOQ_16_23_THRSH_PROFILE", 1993},
        {394, "L3TE_VOQ_88_95_THRSH_PROFILE", 2065},
        {395, "L3TE_VOQ_8_15_THRSH_PROFILE", 2073},
        {456, "MAC_ADDRESS", 2309},
        {465, "NEXTHOP_AGING_TIME", 2350},
        {466, "NE_AX_RX_REGISTER_USE_MQ", 2354},
        {467, "NE_AX_TX_BY_START_XMIT", 2355},
        {468, "NE_CPU_CPU_PORT_COUNT", 2356},
        {499, "NE_USE_QM_EQ_REFILL_TASKLET", 2514},
        {500, "NI0_DRV_INIT", 2515},
        {580, "XGPN_ACTP_TOZ", 3196},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(ax_cfg_id[r.id].name, r.name);
        EXPECT_EQ(pool_position(ax_cfg_id[r.id]), r.position);
    }
    // The last item ends exactly where the pool does: 3196 plus its 4 bytes gives 3200.
    EXPECT_EQ(pool_position(ax_cfg_id[580]) + ax_cfg_id[580].length, scfg_pool_size);
}

// No two items share a byte of the pool: each holds what was last stored into it
// after every item has been given a value of its own.
TEST_F(Registry, EveryItemHoldsItsOwnBytes)
{
    // Neighbouring items start 7 apart, so a shared byte shows up: id 0 holds 1, 2 and id 1 starts
    // at 8. The cast keeps the low byte of larger sums.
    const auto pattern = [](const cfg_item &item) {
        std::string bytes(item.length, '\0');
        for (uint32_t i = 0; i < item.length; ++i)
            bytes[i] = static_cast<char>(scfg_item_id(&item) * 7 + i + 1);
        return bytes;
    };
    // All items are stored before the first is checked; checking inside this loop would miss a
    // later store that overwrites an earlier item.
    for (const cfg_item &item : ax_cfg_id)
        scfg_value_publish(&item, pattern(item).data());
    for (const cfg_item &item : ax_cfg_id)
        ASSERT_EQ(test_support::value_of(item.name), pattern(item)) << item.name;
}

// A plain TEST, so the fixture that the other tests use does not run; the unload comes first
// because an earlier test in the same process may have left the items bound.
TEST(RegistryUnbound, NoRecordHasAValueBeforeBinding)
{
    host_module::unload_state();
    for (const cfg_item &item : ax_cfg_id)
        ASSERT_EQ(item.value, nullptr) << item.name;
}

// A key is a name, a name after one CFG_ID_ prefix, or a decimal number below 581. A number may
// have a leading plus, leading zeros and one final newline, but no spaces, minus or hex form.
// Names match by exact case. 4294967296 is one more than 32 bits hold: cut to 32 bits it would
// wrongly find item 0.
TEST_F(Registry, KeysResolveToTheirItems)
{
    struct row {
        std::string key;
        int id; // -1: no item
    } rows[] = {
        {"API_VERSION", 0},
        {"CFG_ID_API_VERSION", 0},
        {"0", 0},
        {"580", 580},
        {"XGPN_ACTP_TOZ", 580},
        {"CFG_ID_XGPN_ACTP_TOZ", 580},
        {"466", 466},
        {"468", 468},
        {"581", -1},
        {"4294967295", -1},
        {"007", 7},
        {"+5", 5},
        {"5\n", 5},
        {"0005\n", 5},
        {"0x5", -1},
        {"-1", -1},
        {" 5", -1},
        {"5 ", -1},
        {"1e2", -1},
        {"12abc", -1},
        {"+", -1},
        {"5\n\n", -1},
        {"4294967296", -1},
        {"CFG_ID_", -1},
        {"CFG_ID", -1},
        {"CFG_ID_CFG_ID_API_VERSION", -1},
        {"CFG_ID_5", -1},
        {"api_version", -1},
        {"cfg_id_API_VERSION", -1},
        {"API_VERSION\n", -1},
        {"CFG_ID_API_VERSION ", -1},
        {"", -1},
        {"MAC", -1},
        {"L2TE_SRC0_PRI_THRSH_PROFILE_CoS0_THH", 120},
    };
    for (const row &r : rows) {
        // PrintToString quotes the key and escapes its newline, so the empty key and "5\n" stay
        // readable in a failure.
        SCOPED_TRACE(testing::PrintToString(r.key));
        const cfg_item *item = lookup_config_item_by_id(r.key.c_str());
        // The sign is tested before the table is indexed, and the result must be the table's own
        // record, not an equal copy.
        EXPECT_EQ(item, r.id < 0 ? nullptr : &ax_cfg_id[r.id]);
    }
}

TEST_F(Registry, EveryNameAndEveryPrefixedNameResolves)
{
    for (uint32_t id = 0; id < scfg_item_count; ++id) {
        const char *name = ax_cfg_id[id].name;
        ASSERT_EQ(lookup_config_item_by_id(name), &ax_cfg_id[id]) << name;
        std::string prefixed = std::string("CFG_ID_") + name;
        ASSERT_EQ(lookup_config_item_by_id(prefixed.c_str()), &ax_cfg_id[id]) << name;
        ASSERT_EQ(lookup_config_item_by_id(std::to_string(id).c_str()), &ax_cfg_id[id]);
    }
}

TEST_F(Registry, CompareByNameIsUnsignedByteOrder)
{
    EXPECT_EQ(compare_by_name("API_VERSION", &ax_cfg_id[1]), -1);
    EXPECT_EQ(compare_by_name("BATTERY_BACKUP", &ax_cfg_id[0]), 1);
    // A key that is the beginning of a longer name sorts before it.
    EXPECT_LT(compare_by_name("MAC", lookup_config_item_by_id("MAC_ADDRESS")), 0);
    EXPECT_EQ(compare_by_name("API_VERSION", &ax_cfg_id[0]), 0);
    // As a signed char, 0xff would be -1 and sort below every letter.
    EXPECT_GT(compare_by_name("\xff", &ax_cfg_id[580]), 0);
}

TEST_F(Registry, DefaultsOfNote)
{
    // Takes the item's full length, so zero bytes inside a value are kept; the key must resolve,
    // as the result is used unchecked.
    auto bytes = [](const char *key) {
        const cfg_item *item = lookup_config_item_by_id(key);
        return std::string(reinterpret_cast<const char *>(item->value), item->length);
    };
    EXPECT_EQ(bytes("PON_VENDOR_ID"), "VLMR");
    // The explicit length is needed because a string built from the literal alone would end at its
    // first zero byte.
    EXPECT_EQ(bytes("XGPN_ACTP_TOZ"), std::string("\x80\x38\x01\x00", 4));
    EXPECT_EQ(bytes("API_VERSION"), std::string("\x01\x07", 2));
    EXPECT_EQ(bytes("BATTERY_BACKUP"), std::string("\x01\x00\x00\x00", 4));
    // Text shorter than its item is filled with zeros: 4 letters and 12 zeros make 16 bytes.
    EXPECT_EQ(bytes("ETH_INTF0_NAME"), std::string("eth0") + std::string(12, '\0'));
    EXPECT_EQ(bytes("MODEL_NAME"), std::string("VELMORA-SFU") + std::string(5, '\0'));
    EXPECT_EQ(bytes("GPON_VERSION"), std::string("V1.0") + std::string(10, '\0'));
    EXPECT_EQ(bytes("PASSWD"), std::string(SCFG_DEFAULT_PASSWD));
    EXPECT_EQ(bytes("OMCI_PSK"), std::string(16, '\0'));
    EXPECT_EQ(bytes("NI7_DRV_INIT"), std::string("\xff\xff\xff\xff\x07\0\0\0\x01\0\0\0", 12));
    // This profile and the next are neighbours on either side of a change of default, from all 0
    // to all 3.
    EXPECT_EQ(bytes("L3TE_VOQ_56_63_THRSH_PROFILE"), std::string(8, '\0'));
    EXPECT_EQ(bytes("L3TE_VOQ_64_71_THRSH_PROFILE"), std::string(8, '\x03'));
    EXPECT_EQ(bytes("PORT_L2VLAN_INNER_IS_S"), std::string(64, '\x01'));
    const std::string flooding = bytes("FLOODING_DOMAIN_1");
    EXPECT_EQ(flooding.substr(0, 4), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(flooding.substr(28, 4), std::string("\xff\0\0\0", 4));

    const std::string mac = bytes("MAC_ADDRESS");
    EXPECT_EQ(mac.substr(3), std::string("\0\0\x01", 3));
    // The first three bytes are compared with those of MAC_ADDRESS rather than spelled out; only
    // the last three differ, ending in 8 instead of 1.
    EXPECT_EQ(bytes("NE_MAC_ADDR7"), mac.substr(0, 3) + std::string("\0\0\x08", 3));

    // Counts the items with at least one non-zero default byte. With 581 items, 497 leaves 84 that
    // are all zero, so a default that changes between zero and non-zero must change this number
    // too.
    int non_zero = 0;
    for (const cfg_item &item : ax_cfg_id) {
        bool any = false;
        for (uint32_t i = 0; i < item.length; ++i)
            any = any || item.value[i] != 0;
        non_zero += any;
    }
    EXPECT_EQ(non_zero, 497);
}

} // namespace
