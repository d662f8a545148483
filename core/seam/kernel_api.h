/* SPDX-License-Identifier: GPL-2.0-only */
// The environment of the core: everything the store needs from the kernel it runs
// in, besides the standard string functions of kernel_lib.h.  The kernel glue
// (kernel) and the host platform (host) both provide exactly
// these declarations; core code reaches its environment through nothing else.
// It is C as well as C++: the kernel glue, written in C, includes it too, so the
// compiler checks that both sides agree.
#ifndef VUZARAD_PLATFORM_KERNEL_API_H
#define VUZARAD_PLATFORM_KERNEL_API_H

#include "core/seam/ax_osal.h"

#ifdef __cplusplus
extern "C" {
#endif

// --- Number and text helpers, with the kernel's names, signatures and behaviour.
int kstrtouint(const char *s, unsigned int base, unsigned int *res);
int kstrtou8(const char *s, unsigned int base, uint8_t *res);
bool mac_pton(const char *s, uint8_t *mac);
char *strim(char *s);
char *skip_spaces(const char *str);
char *strreplace(char *s, char old, char new_char);
void *bsearch(const void *key, const void *base, size_t num, size_t size,
              int (*cmp)(const void *key, const void *element));

// --- Memory.  Blocks of scfg_kmalloc, scfg_kstrdup and ax_malloc are all released
// with kfree.  Both allocations may sleep (GFP_KERNEL on the board).
void *scfg_kmalloc(size_t size);
char *scfg_kstrdup(const char *s);
void kfree(const void *block);

// --- Kernel log.  One call is one message; the text ends with a newline.
#define SCFG_LOG_DEFAULT (-1) /* no level of its own: the kernel's default level */
#define SCFG_LOG_ERR 3
#define SCFG_LOG_WARNING 4
#define SCFG_LOG_INFO 6
#define SCFG_LOG_DEBUG 7
void scfg_log(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// --- Indivisible value copies.  A store copies an item's bytes into the pool and
// a read copies them out; a read never returns a mix of old and new bytes, and
// two stores never leave one.  Stores exclude each other and bump a sequence
// around their copy; a read copies and copies again while a store ran meanwhile,
// waiting out one that is in progress.  Reads take no lock, never sleep and never
// allocate, so they may run in any context.  On the board this is the kernel's
// seqlock_t, its stores with interrupts off, so that a read in interrupt context
// never waits for a store it interrupted; a store copies at most 64 bytes.
void scfg_value_read(void *dst, const void *src, uint32_t length);
void scfg_value_write(void *dst, const void *src, uint32_t length);

// --- Calling context.  Called first on every path that may sleep (the writes):
// on the board it is might_sleep(), so that a kernel built with sleep-in-atomic
// checks reports a caller in atomic context even when this write happens not to
// sleep.
void scfg_might_sleep(void);

// --- The module's own world for its file work.  Whoever calls a write (a user's
// process, one in a chroot or another mount namespace, a kernel thread), the
// configuration file is resolved, read and replaced between enter and leave with
// the kernel's credentials and from the root (and so the mounts) of init, so that
// no caller can aim the file work elsewhere or have it refused; start-up's read
// of the file likewise.  The host runs the tool's own process as it is.
struct scfg_world {
    const void *cred;
    void *fs;
};
void scfg_world_enter(struct scfg_world *saved);
void scfg_world_leave(const struct scfg_world *saved);

// --- Device tree, as the kernel's OF layer gives it.  Nodes are counted
// references: every node obtained is dropped with scfg_of_node_put, and
// of_find_node_by_name drops the reference of the node it starts from.
struct device_node;
struct property;
struct device_node *of_find_node_opts_by_path(const char *path, const char **opts);
int of_device_is_compatible(const struct device_node *node, const char *compat);
struct device_node *of_find_node_by_name(struct device_node *from, const char *name);
void scfg_of_node_put(struct device_node *node);
// The property list of a node, in its order, and the fields of one property.
struct property *scfg_of_first_property(const struct device_node *node);
struct property *scfg_of_next_property(const struct property *prop);
const char *scfg_of_property_name(const struct property *prop);
int scfg_of_property_length(const struct property *prop);
const void *scfg_of_property_value(const struct property *prop);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // VUZARAD_PLATFORM_KERNEL_API_H
