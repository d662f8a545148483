/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * vuzarad: the startup-configuration store of the board.
 *
 * The six operations that the board's other kernel modules call, and what each
 * promises.  A driver reads this header, not the store's code.
 *
 * Keys.  A key names one item in one of three forms, case-sensitive and never
 * trimmed:
 *   - the item's name: "MAC_ADDRESS";
 *   - the name prefixed "CFG_ID_" once: "CFG_ID_MAC_ADDRESS" (not "CFG_ID_456",
 *     not "CFG_ID_CFG_ID_MAC_ADDRESS");
 *   - the item's id, 0 to SCFG_ITEM_COUNT - 1, as decimal text in the form that
 *     the kernel's kstrtouint(key, 10, ...) reads: digits, which may have leading
 *     zeros and a '+' before them, and one line feed after them.  So "456",
 *     "0456", "+456" and "456\n" all name item 456, and "+0" names item 0; " 456",
 *     "456 ", "-1", "0x1c8" and "456\n\n" are no number and name no item either.
 * "mac_address", "cfg_id_MAC_ADDRESS", "MAC_ADDRESS " and "" name no item.  The
 * ids and lengths of all items are constants of scfg_items.h (included below):
 * CFG_ID_MAC_ADDRESS is 456, CFG_LEN_MAC_ADDRESS is 6.
 *
 * Values are raw bytes exactly as the store holds them: 32-bit words in the
 * processor's byte order, texts NUL-padded to the item's length (a text as long as
 * the item has no NUL).  Every operation moves exactly the item's length, never
 * more, whatever length the caller gives.
 *
 * The device identifier of every operation is accepted and not used.
 *
 * Context.  Reads (scfg_read, ax_scfg_read, ax_device_config_tlv_get) never
 * sleep, take no lock and allocate nothing (a read at most waits out one writer's
 * copy of at most SCFG_MAX_ITEM_LEN bytes): they may be called from any context,
 * interrupts included.  Writes (scfg_write, ax_scfg_write,
 * ax_device_config_tlv_set) take the store's mutex, allocate and do file I/O: call
 * them from process context only; a kernel built with sleep-in-atomic checks
 * reports a write from atomic context.
 *
 * Started.  The store's start-up (the configuration file, then the device tree)
 * runs while vuzarad.ko loads, and its six operations become callable when that
 * load has finished: a module that uses them is linked against them only then
 * (the module loader waits for a store that is still starting).  "The store is
 * not started" (SCFG_ERROR below) is the state before start-up, which such a
 * module never sees; only a caller inside the store's own build (the host tool)
 * can meet it.
 *
 * Load order and unloading.  Load ax_osal.ko, then vuzarad.ko, then the modules
 * that use the store; modprobe, after depmod, finds this order itself.  A module
 * loaded before the store fails to load: the kernel logs "Unknown symbol
 * scfg_read (err -2)" for each operation it uses, and insmod fails with "Unknown
 * symbol in module".  While such a module is loaded, the store cannot be
 * unloaded (the kernel refuses with EWOULDBLOCK; kmod's rmmod says "Module
 * vuzarad is in use by: ..."): unload the users first.  Values written at run
 * time that reached the configuration file are applied again at the next load;
 * those kept in memory only are lost with the unload.
 *
 * Messages.  Every message of the store starts with "vuzarad: ".  A call that
 * refuses its arguments names itself and the key as given, e.g.
 *	vuzarad: scfg_read: scfg error: scfg_id["MAC_ADDRESS"], buf[NULL], len=[6]
 *
 * Status codes.  Each operation below lists every status it returns.
 * SCFG_NO_MEMORY and SCFG_PARSE_FAILED are never returned by them: the first is
 * a write whose file could not be rewritten for want of memory (the write gives
 * SCFG_OK with a warning, the value kept in memory), the second is the store's
 * own status for a configuration-file line or device-tree property whose value
 * text is refused at start-up.
 *
 * Building a module against the store: README.md, "Writing a driver that uses the
 * store".
 */
#ifndef VUZARAD_SCFG_H
#define VUZARAD_SCFG_H

#ifdef __KERNEL__
#include <linux/types.h>
#else
#include <stdint.h>
#endif

#include "scfg_items.h"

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

#ifdef __cplusplus
static_assert(SCFG_ITEM_ID_END == SCFG_ITEM_COUNT, "one id for every item of the catalogue");
#else
_Static_assert(SCFG_ITEM_ID_END == SCFG_ITEM_COUNT, "one id for every item of the catalogue");
#endif

/*
 * One item by number: `type` is the item id (CFG_ID_<NAME>), `len` the value's
 * length in bytes, `value` the bytes.  The get operation writes the item's whole
 * length into `value` without knowing the room behind it: declare the record as
 * an scfg_tlv_fixed_t or scfg_tlv_record_t, never as a bare struct.  (ISO C++
 * has no flexible array member: the warning of -Wpedantic is kept off for it.)
 */
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
struct ax_device_config_tlv {
	uint32_t type;
	uint32_t len;
	uint8_t value[];
};
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
typedef struct ax_device_config_tlv ax_device_config_tlv_t;

/*
 * A TLV record of fixed size with room for any item, which may stand in arrays
 * and structs under -pedantic; scfg_tlv() gives it to the two TLV operations:
 *
 *	struct my_state {
 *		scfg_tlv_fixed_t mac;
 *	} st = { .mac = { .type = CFG_ID_MAC_ADDRESS } };
 *
 *	if (ax_device_config_tlv_get(0, scfg_tlv(&st.mac)) == SCFG_OK)
 *		use(st.mac.value, st.mac.len);
 */
typedef struct scfg_tlv_fixed {
	uint32_t type;
	uint32_t len;
	uint8_t value[SCFG_MAX_ITEM_LEN];
} scfg_tlv_fixed_t;

/* The fixed record as the record the TLV operations take: the same fields. */
static inline ax_device_config_tlv_t *scfg_tlv(scfg_tlv_fixed_t *rec)
{
	return (ax_device_config_tlv_t *)(void *)rec;
}

/*
 * A TLV record with room for the longest value (SCFG_MAX_ITEM_LEN bytes), so for
 * any item (as a member of an array or struct, -pedantic warns of the flexible
 * array member inside: use scfg_tlv_fixed_t there):
 *
 *	scfg_tlv_record_t rec;
 *	rec.tlv.type = CFG_ID_MAC_ADDRESS;
 *	if (ax_device_config_tlv_get(0, &rec.tlv) == SCFG_OK)
 *		use(rec.tlv.value, rec.tlv.len);
 */
typedef union scfg_tlv_record {
	struct ax_device_config_tlv tlv;
	uint8_t room[sizeof(struct ax_device_config_tlv) + SCFG_MAX_ITEM_LEN];
} scfg_tlv_record_t;

/*
 * Copies the item that `scfg_id` names to the start of `buf`; `len` is the room at
 * `buf`, taken as an unsigned number (-1 means "room enough").
 *   SCFG_OK     done: exactly the item's length (CFG_LEN_<NAME>) was written;
 *               bytes of buf beyond it are untouched.
 *   SCFG_PARAM  scfg_id or buf is NULL, or len is 0; an error message is logged.
 *   SCFG_ERROR  the key names no item, len is below the item's length, or the
 *               store is not started (see Started); nothing is logged.
 * On failure buf is untouched.  Any context.  With the module parameter
 * debug_level's bit of value 2 set, a successful read also logs the item's trace line.
 */
uint32_t scfg_read(uint32_t dev_id, const char *scfg_id, int32_t len, void *buf);
/* scfg_read with a 16-bit device identifier: the same results. */
uint32_t ax_scfg_read(uint16_t dev_id, const char *scfg_id, int32_t len, void *buf);
/*
 * Copies the item with id tlv->type into tlv->value and sets tlv->len to its
 * length.  The incoming len is not read; the room behind value must hold the
 * item's length (an scfg_tlv_record_t holds any item).
 *   SCFG_OK     done: exactly the item's length was written to value.
 *   SCFG_PARAM  tlv is NULL, or tlv->type is SCFG_ITEM_COUNT or more.
 *   SCFG_ERROR  the store is not started (see Started).
 * On failure the record is untouched, len included.  Logs nothing.  Any context.
 */
uint32_t ax_device_config_tlv_get(uint16_t dev_id, ax_device_config_tlv_t *tlv);

/*
 * Stores the item's length of bytes from `buf` as the item that `scfg_id` names,
 * then rewrites the item's line of the configuration file, so that the value is
 * applied again at the next start.  `len` is the number of bytes at `buf`, taken
 * as an unsigned number; only the item's length is read.
 *   SCFG_OK     the value is stored: every later read gives it.  Also when the
 *               file could not be rewritten: a warning is logged then, and the
 *               value holds until the module is unloaded.
 *   SCFG_PARAM  nothing is stored, for any of:
 *               scfg_id or buf is NULL, len is 0, or len is below the item's
 *               length (an error message is logged);
 *               the key names no item (nothing logged);
 *               a STRING item given a text that the configuration file cannot
 *               hold: one holding '"', '#', '[', ';' or a line feed before its
 *               first NUL (nothing logged).
 * Process context only: may sleep.
 */
uint32_t scfg_write(uint32_t dev_id, const char *scfg_id, int32_t len, const void *buf);
/* scfg_write with a 16-bit device identifier: the same results. */
uint32_t ax_scfg_write(uint16_t dev_id, const char *scfg_id, int32_t len, const void *buf);
/*
 * scfg_write of the item with id tlv->type, with tlv->len bytes of tlv->value.
 *   SCFG_PARAM  tlv is NULL, or tlv->type is SCFG_ITEM_COUNT or more (nothing
 *               logged); otherwise the results of scfg_write (so len 0 logs the
 *               error message).
 * The record is only read.  Process context only: may sleep.
 */
uint32_t ax_device_config_tlv_set(uint16_t dev_id, const ax_device_config_tlv_t *tlv);

#ifdef __cplusplus
}
#endif

#endif /* VUZARAD_SCFG_H */
