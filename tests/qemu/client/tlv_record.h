/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * TLV reads through the exported header's record with room, shared by the boot
 * test's client (kernel C) and the host suite, which compiles the same source as
 * C11 and as C++20.  No extern "C" here on purpose: compiled as C++, the functions
 * get C++ names, so the host suite links both builds side by side.
 */
#ifndef SCFG_CLIENT_TLV_RECORD_H
#define SCFG_CLIENT_TLV_RECORD_H

#include <vuzarad/scfg.h>

/*
 * ax_device_config_tlv_get of item `type` into an scfg_tlv_record_t; on SCFG_OK
 * the value (at most SCFG_MAX_ITEM_LEN bytes) is copied to `value` and its length
 * to `*len`.
 */
uint32_t scfg_client_tlv_get(uint32_t type, uint8_t *value, uint32_t *len);
/*
 * MAC_ADDRESS by its id: SCFG_OK with the address in `mac`, SCFG_ERROR when the
 * store gives a length other than CFG_LEN_MAC_ADDRESS, or the get's status.
 */
uint32_t scfg_client_mac_by_id(uint8_t mac[CFG_LEN_MAC_ADDRESS]);

#endif
