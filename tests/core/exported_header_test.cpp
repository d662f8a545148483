// SPDX-License-Identifier: GPL-2.0-only
// The exported header as callers use it: the item id and length constants and the
// TLV record with room, from a C11 and a C++20 build of the same source.
#include <gtest/gtest.h>

#include <string>

#include "tests/qemu/client/tlv_record.h"
#include "tests/support/store_fixture.h"

// Fixed points of the catalogue that drivers compile in.
static_assert(CFG_ID_API_VERSION == 0 && CFG_LEN_API_VERSION == 2);
static_assert(CFG_ID_ETH_INTF0_NAME == 12 && CFG_LEN_ETH_INTF0_NAME == 16);
static_assert(CFG_ID_MAC_ADDRESS == 456 && CFG_LEN_MAC_ADDRESS == 6);
static_assert(CFG_ID_NE_AX_RX_REGISTER_USE_MQ == 466 && CFG_ID_NE_CPU_CPU_PORT_COUNT == 468);
static_assert(CFG_ID_XGPN_ACTP_TOZ == 580 && CFG_LEN_XGPN_ACTP_TOZ == 4);
static_assert(sizeof(scfg_tlv_record_t) == 8 + 64);

// The C11 build (C names); the C++20 build's functions have C++ names.
namespace c11 {
extern "C" {
uint32_t scfg_client_tlv_get(uint32_t type, uint8_t *value, uint32_t *len);
uint32_t scfg_client_mac_by_id(uint8_t *mac);
}
} // namespace c11

namespace {

class ExportedHeader : public test_support::store_test {
protected:
    void SetUp() override
    {
        store_test::SetUp();
        scfg_bind_values();
    }
};

struct build {
    const char *language;
    uint32_t (*tlv_get)(uint32_t type, uint8_t *value, uint32_t *len);
    uint32_t (*mac_by_id)(uint8_t *mac);
};
const build builds[] = {
    {"C11", c11::scfg_client_tlv_get, c11::scfg_client_mac_by_id},
    {"C++20", ::scfg_client_tlv_get, ::scfg_client_mac_by_id},
};

std::string bytes(const uint8_t *b, uint32_t n)
{
    return std::string(reinterpret_cast<const char *>(b), n);
}

// The record's room takes the longest item (under AddressSanitizer a byte too few
// is an overflow), and ids reach the items the catalogue puts there.
TEST_F(ExportedHeader, RecordWithRoomReadsItemsById)
{
    for (const build &b : builds) {
        SCOPED_TRACE(b.language);
        uint8_t mac[CFG_LEN_MAC_ADDRESS] = {};
        ASSERT_EQ(b.mac_by_id(mac), SCFG_OK);
        EXPECT_EQ(bytes(mac, sizeof(mac)), std::string("\x00\x1a\x7e\x00\x00\x01", 6));

        uint8_t value[SCFG_MAX_ITEM_LEN] = {};
        uint32_t len = 0;
        ASSERT_EQ(b.tlv_get(CFG_ID_FAKE_WAN_MC_VID, value, &len), SCFG_OK);
        ASSERT_EQ(len, 64u);
        EXPECT_EQ(bytes(value, 4), std::string("\xef\x0f\x00\x00", 4));
        EXPECT_EQ(bytes(value + 60, 4), std::string("\xfe\x0f\x00\x00", 4));

        ASSERT_EQ(b.tlv_get(CFG_ID_XGPN_ACTP_TOZ, value, &len), SCFG_OK);
        EXPECT_EQ(bytes(value, len), std::string("\x80\x38\x01\x00", 4));
        EXPECT_EQ(b.tlv_get(SCFG_ITEM_COUNT, value, &len), SCFG_PARAM);
    }
}

} // namespace
