/*
 * The OS abstraction layer's operations as its users call them.  Handles of files
 * are small integers, -1 meaning none; open flags are the layer's own values,
 * translated to the kernel's.
 */
#ifndef AX_OSAL_H
#define AX_OSAL_H

#include <linux/types.h>

#define AX_O_RDONLY 0x0
#define AX_O_WRONLY 0x1
#define AX_O_RDWR 0x2
#define AX_O_ACCMODE 0x3
#define AX_O_CREAT 0x100
#define AX_O_TRUNC 0x200
#define AX_O_EXCL 0x400

int32_t ax_file_open(const char *path, uint32_t flags, uint32_t mode);
uint32_t ax_file_size(int32_t handle);
int32_t ax_file_read(int32_t handle, void *dst, uint32_t count);
int32_t ax_file_write(int32_t handle, const void *src, uint32_t count);
int32_t ax_file_close(int32_t handle);
int32_t ax_file_sync(int32_t handle);
uint32_t ax_file_mode(int32_t handle);
int32_t ax_file_rename(const char *from, const char *to);
int32_t ax_file_sync_dir(const char *path);
int32_t ax_file_unlink(const char *path);

void *ax_malloc(uint32_t size);
void ax_free(void *block);

typedef void *ax_mutex_t;
int32_t ax_mutex_init(ax_mutex_t *mutex, const char *name, uint32_t flags);
void ax_mutex_lock(ax_mutex_t mutex);
void ax_mutex_unlock(ax_mutex_t mutex);
void ax_mutex_destroy(ax_mutex_t mutex);

#endif /* AX_OSAL_H */
