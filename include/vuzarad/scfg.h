/*
 * vuzarad: the startup-configuration store of the board.
 *
 * The six operations that the board's other kernel modules call.  Keys are an item
 * name ("MAC_ADDRESS"), the same name prefixed "CFG_ID_" ("CFG_ID_MAC_ADDRESS") or
 * the decimal item id ("456").  Values are raw bytes exactly as the store holds
 * them: 32-bit words in the processor's byte order.  The device identifier of
 * every operation is accepted and not used.
 */
#ifndef VUZARAD_SCFG_H
#define VUZARAD_SCFG_H

#ifdef __KERNEL__
#include <linux/types.h>
#else
#include <stdint.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes of the six operations. */
#define SCFG_OK 0u
#define SCFG_ERROR 1u
#define SCFG_PARAM 2u
#define SCFG_NO_MEMORY 3u
#define SCFG_PARSE_FAILED 5u

/* Number of items; item ids and TLV types run from 0 to SCFG_ITEM_COUNT - 1. */
#define SCFG_ITEM_COUNT 581u
/* The longest item value, in bytes. */
#define SCFG_MAX_ITEM_LEN 64u

/*
 * One item by number.  `value` holds `len` bytes; whoever passes a record to
 * ax_device_config_tlv_get provides room for SCFG_MAX_ITEM_LEN value bytes.
 */
struct ax_device_config_tlv {
	uint32_t type; /* item id */
	uint32_t len;  /* value length in bytes */
	uint8_t value[];
};
typedef struct ax_device_config_tlv ax_device_config_tlv_t;

/*
 * Copies the item's bytes to the start of buf.
 * SCFG_OK: done; exactly the item's length was written.
 * SCFG_PARAM: scfg_id or buf missing, or len 0 (an error message is logged).
 * SCFG_ERROR: no such item, the store is not started, or len (taken as unsigned)
 *             is below the item's length; buf is untouched.
 */
uint32_t scfg_read(uint32_t dev_id, const char *scfg_id, int32_t len, void *buf);
/* scfg_read with a 16-bit device identifier. */
uint32_t ax_scfg_read(uint16_t dev_id, const char *scfg_id, int32_t len, void *buf);
/*
 * Copies item tlv->type into tlv->value and sets tlv->len to its length.
 * SCFG_OK: done.  SCFG_PARAM: tlv missing or type >= SCFG_ITEM_COUNT.
 * SCFG_ERROR: the store is not started.  The record is untouched on failure.
 */
uint32_t ax_device_config_tlv_get(uint16_t dev_id, ax_device_config_tlv_t *tlv);

/*
 * Stores the item's length of bytes from buf and rewrites the item's line of the
 * configuration file, so that the value is applied again at the next start.
 * SCFG_OK: the value is stored (also when the file could not be rewritten; a
 *          warning is logged then).
 * SCFG_PARAM: scfg_id or buf missing, len 0 or below the item's length (an error
 *             message is logged), no such item, or a text the file cannot hold.
 */
uint32_t scfg_write(uint32_t dev_id, const char *scfg_id, int32_t len, const void *buf);
/* scfg_write with a 16-bit device identifier. */
uint32_t ax_scfg_write(uint16_t dev_id, const char *scfg_id, int32_t len, const void *buf);
/*
 * scfg_write of item tlv->type with tlv->len bytes of tlv->value.
 * SCFG_PARAM: tlv missing or type >= SCFG_ITEM_COUNT; otherwise as scfg_write.
 */
uint32_t ax_device_config_tlv_set(uint16_t dev_id, const ax_device_config_tlv_t *tlv);

#ifdef __cplusplus
}
#endif

#endif /* VUZARAD_SCFG_H */
