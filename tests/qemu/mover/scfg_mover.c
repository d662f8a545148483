// SPDX-License-Identifier: GPL-2.0-only
/*
 * The disk boots' mover: one write of a driver, or the store's read of its file
 * at start-up, stopped before one call of the file layer (the layer's test
 * build runs a hook before each) until a user's process has made its move, as
 * someone racing the store between two of its steps would.  The process reads
 * /proc/scfg_mover, which gives the call's name once the work has reached it
 * ("none" when it ended without), makes its move and writes to the file, and
 * the work goes on.
 *
 *   scfg_mover.ko key=K value=V step=CALL: the write of K, stopped at the
 *       first CALL: "scfg-mover: write K V at CALL => STATUS, moved M"
 *   scfg_read_mover.ko step=CALL: stays loaded, and the first file work of any
 *       task (vuzarad.ko's start-up, loaded next) stops at CALL; at the removal:
 *       "scfg-mover: read at CALL, moved M".  Built from this file too
 *       (scfg_read_mover.c), without the store's calls: it is loaded before the
 *       store.
 *   (M: 1 when the process made its move there, else 0).
 */
#include <linux/completion.h>
#include <linux/fs.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/printk.h>
#include <linux/proc_fs.h>
#include <linux/sched.h>
#include <linux/string.h>

#include <vuzarad/scfg.h>

#include "kernel/osal/ax_file_steps.h"

static char *step = "";
module_param(step, charp, 0);
#ifndef SCFG_MOVER_READ
static char *key = "BATTERY_BACKUP";
module_param(key, charp, 0);
static uint value;
module_param(value, uint, 0);
#endif

/* The task whose work stops; none: the first to reach the step. */
static struct task_struct *writer;
static DECLARE_COMPLETION(reached);
static DECLARE_COMPLETION(moved);
static bool stopped;
static bool made;
static char answer[64];

static void stop_at_step(const char *call)
{
    if ((writer && current != writer) || stopped || strcmp(call, step))
        return;
    stopped = true;
    complete_all(&reached);
    made = wait_for_completion_timeout(&moved, 5 * HZ) != 0;
}

static ssize_t mover_read(struct file *file, char __user *to, size_t count, loff_t *pos)
{
    if (*pos == 0 && wait_for_completion_interruptible(&reached))
        return -EINTR;
    return simple_read_from_buffer(to, count, pos, answer, strlen(answer));
}

static ssize_t mover_write(struct file *file, const char __user *from, size_t count, loff_t *pos)
{
    complete(&moved);
    return count;
}

static const struct proc_ops mover_ops = {
    .proc_read = mover_read,
    .proc_write = mover_write,
};

static struct proc_dir_entry *entry;

/* A process still waiting learns that there is nothing to move. */
static void end_unreached(void)
{
    if (!stopped) {
        strscpy(answer, "none\n", sizeof(answer));
        complete_all(&reached);
    }
}

#ifdef SCFG_MOVER_READ
static int __init scfg_mover_init(void)
{
    snprintf(answer, sizeof(answer), "%s\n", step);
    entry = proc_create("scfg_mover", 0666, NULL, &mover_ops);
    if (!entry)
        return -ENOMEM;
    /* Whoever reads the file next, while the mover is loaded. */
    ax_file_set_step_hook(stop_at_step);
    return 0;
}

/* Removed once the read is over. */
static void __exit scfg_mover_exit(void)
{
    ax_file_set_step_hook(NULL);
    end_unreached();
    pr_info("scfg-mover: read at %s, moved %d\n", step, made);
    proc_remove(entry);
}
#else
static int __init scfg_mover_init(void)
{
    u32 status;

    snprintf(answer, sizeof(answer), "%s\n", step);
    entry = proc_create("scfg_mover", 0666, NULL, &mover_ops);
    if (!entry)
        return -ENOMEM;
    writer = current;
    ax_file_set_step_hook(stop_at_step);
    status = ax_scfg_write(0, key, sizeof(value), &value);
    ax_file_set_step_hook(NULL);
    end_unreached();
    pr_info("scfg-mover: write %s %u at %s => %u, moved %d\n", key, value, step, status, made);
    proc_remove(entry);
    /* Nothing for the kernel to keep: the module is removed at once. */
    return 0;
}

static void __exit scfg_mover_exit(void)
{
}
#endif

module_init(scfg_mover_init);
module_exit(scfg_mover_exit);

MODULE_DESCRIPTION("vuzarad disk test mover");
MODULE_LICENSE("GPL");
