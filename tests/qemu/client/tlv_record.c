// SPDX-License-Identifier: GPL-2.0-only
/*
 * TLV reads as a driver writes them from the exported header alone: the item id
 * and length constants and the record with room.  Plain C that is also C++, and
 * no header beyond the store's, so that it builds as kernel C, C11 and C++20.
 */
#include "tlv_record.h"

uint32_t scfg_client_tlv_get(uint32_t type, uint8_t *value, uint32_t *len)
{
    scfg_tlv_record_t rec;
    uint32_t status, i;

    rec.tlv.type = type;
    status = ax_device_config_tlv_get(0, &rec.tlv);
    if (status != SCFG_OK)
        return status;
    if (rec.tlv.len > SCFG_MAX_ITEM_LEN)
        return SCFG_ERROR;
    for (i = 0; i < rec.tlv.len; i++)
        value[i] = rec.tlv.value[i];
    *len = rec.tlv.len;
    return SCFG_OK;
}

uint32_t scfg_client_mac_by_id(uint8_t mac[CFG_LEN_MAC_ADDRESS])
{
    uint8_t value[SCFG_MAX_ITEM_LEN];
    uint32_t len = 0, status, i;

    status = scfg_client_tlv_get(CFG_ID_MAC_ADDRESS, value, &len);
    if (status != SCFG_OK)
        return status;
    if (len != CFG_LEN_MAC_ADDRESS)
        return SCFG_ERROR;
    for (i = 0; i < CFG_LEN_MAC_ADDRESS; i++)
        mac[i] = value[i];
    return SCFG_OK;
}
