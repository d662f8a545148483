// The environment of the core: everything the store needs from the kernel it runs
// in, besides the standard string functions of kernel_lib.h.  The kernel glue
// (platform/kernel) and the host platform (platform/host) both provide exactly
// these declarations; core code reaches its environment through nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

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
enum scfg_log_level : int {
    SCFG_LOG_DEFAULT = -1, // no level of its own: the kernel's default level
    SCFG_LOG_ERR = 3,
    SCFG_LOG_WARNING = 4,
    SCFG_LOG_INFO = 6,
    SCFG_LOG_DEBUG = 7,
};
void scfg_log(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// --- The board's OS abstraction layer (a sibling module on the board).
// Open flags, in the layer's own values.
enum : uint32_t {
    AX_O_RDONLY = 0,
    AX_O_WRONLY = 1,
    AX_O_RDWR = 2,
    AX_O_CREAT = 0x100,
    AX_O_TRUNC = 0x200,
    AX_O_EXCL = 0x400,
};
// A handle, or exactly -1 on failure.  A created file gets exactly `mode`.
int32_t ax_file_open(const char *path, uint32_t flags, uint32_t mode);
uint32_t ax_file_size(int32_t handle);
// Reads from the start of the file just opened; the count read, or -1.
int32_t ax_file_read(int32_t handle, void *dst, uint32_t count);
// Writes at the current position and advances it; the count written, or -1.
int32_t ax_file_write(int32_t handle, const void *src, uint32_t count);
// 0, or -1 when the file could not be closed (its content may then be lost).
int32_t ax_file_close(int32_t handle);
// The layer's additions for replacing a file safely: flush an open file's content to
// storage; give its permission bits; rename over an existing file in one step;
// flush the directory that holds a path (so a rename survives a power cut); remove
// a file.  Each gives 0 on success and -1 on failure (ax_file_mode: the bits).
int32_t ax_file_sync(int32_t handle);
uint32_t ax_file_mode(int32_t handle);
int32_t ax_file_rename(const char *from, const char *to);
int32_t ax_file_sync_dir(const char *path);
int32_t ax_file_unlink(const char *path);
void *ax_malloc(uint32_t size);
void ax_free(void *block);

typedef void *ax_mutex_t; // none (null) until ax_mutex_init succeeds
int32_t ax_mutex_init(ax_mutex_t *mutex, const char *name, uint32_t flags);
void ax_mutex_lock(ax_mutex_t mutex);
void ax_mutex_unlock(ax_mutex_t mutex);
void ax_mutex_destroy(ax_mutex_t mutex);

// --- The writer lock of item values.  Readers never take it (they retry on a
// sequence counter); a writer holds it for one copy of at most 64 bytes.  On the
// board it is a spinlock taken with interrupts off, so a reader in interrupt context
// can never spin on a writer it interrupted.  Gives the state to restore.
unsigned long scfg_value_lock(void);
void scfg_value_unlock(unsigned long state);

// --- Device tree, as the kernel's OF layer gives it.  Nodes are counted
// references: every node obtained is dropped with scfg_of_node_put, and
// of_find_node_by_name drops the reference of the node it starts from.
struct device_node;
struct property;
device_node *of_find_node_opts_by_path(const char *path, const char **opts);
int of_device_is_compatible(const device_node *node, const char *compat);
device_node *of_find_node_by_name(device_node *from, const char *name);
void scfg_of_node_put(device_node *node);
// The property list of a node, in its order, and the fields of one property.
property *scfg_of_first_property(const device_node *node);
property *scfg_of_next_property(const property *prop);
const char *scfg_of_property_name(const property *prop);
int scfg_of_property_length(const property *prop);
const void *scfg_of_property_value(const property *prop);

} // extern "C"
