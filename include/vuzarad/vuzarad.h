/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * libvuzarad: the store for the board's user-space programs.
 *
 * A program on the board (or on a workstation) reads and changes the configuration
 * as the store sees it: vuzarad_open starts the store in the calling process
 * exactly as the module starts on the board, from the configuration file and then
 * an optional device-tree blob, and the reads and writes below are the store's own
 * operations on it.  It is the host build of the store's code, the one the vuzarad
 * tool runs, not a second implementation: values, keys, statuses and words are the
 * tool's.
 *
 * Not for the kernel: a kernel module calls the six operations of <vuzarad/scfg.h>
 * in vuzarad.ko.  This library is user space only (it opens files and blocks).
 *
 * One store per process: vuzarad_open once, vuzarad_close at the end.  Reads may
 * run on any thread at any time between the two; writes from several threads are
 * taken one after another.  Open and close run while no other call runs.
 *
 * Keys name an item as in <vuzarad/scfg.h>: "MAC_ADDRESS", "CFG_ID_MAC_ADDRESS"
 * or the item's number as decimal text ("456").  Values are the item's raw bytes,
 * exactly its length (CFG_LEN_<NAME>, or vuzarad_item_length).
 *
 * Which calls sleep and which take the lock:
 *   vuzarad_open        reads the files; sleeps.
 *   vuzarad_read,
 *   vuzarad_read_tlv,
 *   vuzarad_item_length never sleep, take no lock, touch no file.
 *   vuzarad_write,
 *   vuzarad_write_tlv   take the writers' lock of the configuration file's folder,
 *                       the one that every vuzarad tool and the module take, around
 *                       the read, replacement and rename of the file (waiting for
 *                       other writers up to 5 s), and flush it to disk: they sleep.
 *   vuzarad_close,
 *   vuzarad_words       never sleep.
 *
 * Statuses: the vuzarad tool's exit statuses, with the same meanings.
 */
#ifndef VUZARAD_VUZARAD_H
#define VUZARAD_VUZARAD_H

#include "scfg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Done as asked. */
#define VUZARAD_OK 0
/* Refused: no item has the key, a value of the wrong length or form, a file or
 * device tree that cannot be read.  Nothing changed. */
#define VUZARAD_FAILED 1
/* Wrong use: a null argument, a call before vuzarad_open, a second open. */
#define VUZARAD_USAGE 2
/* The value is stored in this process's store, but the configuration file was not
 * rewritten (vuzarad_words says why): the next start-up does not read it. */
#define VUZARAD_NOT_SAVED 3

/*
 * Starts the store: the configuration file `scfg_file` (NULL: the module's
 * default, SCFG_DEFAULT_FILE "/config/scfg.txt"), then, when `dtb_path` is not
 * NULL, the device-tree blob's overrides.  A file that cannot be read or that a
 * line stops leaves the items it did not set at their defaults, as on the board:
 * VUZARAD_OK still, and vuzarad_file_applied() says 0.  VUZARAD_FAILED when the
 * blob cannot be loaded (the store is not started then).  Sleeps.
 */
int vuzarad_open(const char *scfg_file, const char *dtb_path);
/* Whether the last vuzarad_open applied the configuration file to its end. */
int vuzarad_file_applied(void);
/* Shuts the store down; a later vuzarad_open starts it again from the files. */
void vuzarad_close(void);

/* The length in bytes of the item `key` names, in *length.  Never sleeps. */
int vuzarad_item_length(const char *key, uint32_t *length);
/*
 * Copies the item `key` names into `buf`, which has room for `size` bytes (at
 * least the item's length); the item's length in *length when `length` is not
 * NULL.  Never sleeps, takes no lock.
 */
int vuzarad_read(const char *key, void *buf, uint32_t size, uint32_t *length);
/* The item with number tlv->type as a TLV record (scfg_tlv_record_t holds any).
 * Never sleeps, takes no lock. */
int vuzarad_read_tlv(ax_device_config_tlv_t *tlv);

/*
 * Stores `len` bytes (exactly the item's length) as the item `key` names and
 * rewrites its line of the configuration file durably, under the writers' lock.
 * VUZARAD_NOT_SAVED when the value is stored but the file was not rewritten.
 * Sleeps.
 */
int vuzarad_write(const char *key, const void *buf, uint32_t len);
/* vuzarad_write of the record's item, tlv->len bytes of tlv->value.  Sleeps. */
int vuzarad_write_tlv(const ax_device_config_tlv_t *tlv);

/*
 * Why the calling thread's last call did not give VUZARAD_OK, in the tool's words
 * (e.g. "CFG_ID_MODEL_NAME was not saved to the file (/config/scfg.txt cannot be
 * rewritten: Read-only file system)"); "" after a success.  Valid until the
 * thread's next call.
 */
const char *vuzarad_words(void);

#ifdef __cplusplus
}
#endif

#endif /* VUZARAD_VUZARAD_H */
