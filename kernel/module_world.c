// SPDX-License-Identifier: GPL-2.0-only
/*
 * The module's own world for its file work (core/seam/kernel_api.h): the calling
 * task borrows, between enter and leave, the kernel's credentials and init's
 * fs_struct, its root and working folder, which lie in init's mount namespace.
 * The kernel's own reads of files for whatever caller do the same
 * (kernel_read_file_from_path_initns, the firmware loader's
 * prepare_kernel_cred(&init_task)).  The file work stays in the calling task, so
 * a fault injected into that task's allocations still reaches it.
 */
#include <linux/cred.h>
#include <linux/fs_struct.h>
#include <linux/sched.h>
#include <linux/sched/task.h>

#include "core/seam/kernel_api.h"
#include "module_world.h"

/* init_task's credentials, the kernel's; taken at load, no allocation needed. */
static const struct cred *scfg_kernel_cred;

void scfg_world_init(void)
{
	scfg_kernel_cred = get_task_cred(&init_task);
}

void scfg_world_exit(void)
{
	put_cred(scfg_kernel_cred);
	scfg_kernel_cred = NULL;
}

void scfg_world_enter(struct scfg_world *saved)
{
	struct fs_struct *fs = init_task.fs;

	/* init's fs_struct, held as a task sharing it holds it (CLONE_FS). */
	spin_lock(&fs->lock);
	fs->users++;
	spin_unlock(&fs->lock);
	task_lock(current);
	saved->fs = current->fs;
	current->fs = fs;
	task_unlock(current);
	saved->cred = override_creds(scfg_kernel_cred);
}

void scfg_world_leave(const struct scfg_world *saved)
{
	struct fs_struct *fs;

	revert_creds(saved->cred);
	task_lock(current);
	fs = current->fs;
	current->fs = saved->fs;
	task_unlock(current);
	/* init keeps its own hold: this is never the last. */
	spin_lock(&fs->lock);
	fs->users--;
	spin_unlock(&fs->lock);
}
