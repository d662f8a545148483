// SPDX-License-Identifier: GPL-2.0-only
/*
 * The disk boots' writer: a driver that writes INT items of the store and prints
 * each step on the console, for a host that checks the file afterwards.
 *
 *   op=write key=K value=V: one write of K, then a read of it back:
 *       "scfg-writer: write K V => STATUS, reads STATUS VALUE"
 *   op=read key=K: "scfg-writer: read K => STATUS VALUE"
 *   op=race key=K value=N: writes K = 1 .. N in turn, as fast as it can, while
 *       other writers (the board's tool) write the same file:
 *       "scfg-writer: race K N => F failed, last read V"
 *   op=loop boot=B: writes in a thread until the power goes.  Write N (from 0)
 *       is of CORE[N % 4] for N % 4 < 3 and of FRESH[(B * 7 + N / 4) % 32]
 *       otherwise (an item the file may not hold yet, so its line is appended),
 *       with the value B * 1000000 + N + 1, never written before.  Each write is
 *       announced ("start N K V") before it begins and reported ("done N S")
 *       once it returned; with probes=1 every call of the file layer that it
 *       makes is named ("@ ax_file_sync"), so the host can tell which step of the
 *       write a power cut hit.  After its first write the loop says whether a
 *       temporary file is left beside the file ("leftover 0" or "leftover 1").
 */
#include <linux/delay.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/kprobes.h>
#include <linux/kthread.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/namei.h>
#include <linux/path.h>
#include <linux/printk.h>
#include <linux/random.h>
#include <linux/string.h>

#include <vuzarad/scfg.h>

static char *op = "read";
module_param(op, charp, 0);
static char *key = "BATTERY_BACKUP";
module_param(key, charp, 0);
static uint value;
module_param(value, uint, 0);
static uint boot;
module_param(boot, uint, 0);
static bool probes;
module_param(probes, bool, 0);
static char *leftover = "/config/scfg.txt.tmp";
module_param(leftover, charp, 0);

MODULE_PARM_DESC(op, "write, read or loop");

static const char *const core_items[4] = {"BATTERY_BACKUP", "BOARD_INFO_BIT", "CUSTOMER_BIT",
                                          "DOWNSTREAM_PE_ID"};
static const char *const fresh_items[32] = {
    "DOWNSTREAM_PORT_ID",
    "DPOE_DEFAULT_DENY_RULE",
    "EPON_ENCRYPTION_MODE",
    "GE_PORT_BIT_MAP",
    "GPON_GE_SLOT",
    "GPON_IPHOST_NUM",
    "GPON_IPHOST_SLOT",
    "GPON_PON_SLOT",
    "GPON_POTS_SLOT",
    "GPON_POWER_CSV_MODE",
    "GPON_REMOTE_DEBUG",
    "GPON_VEIP_INDEPEND",
    "GPON_VEIP_NUM",
    "GPON_VEIP_SLOT",
    "GPON_XGE_SLOT",
    "HASHLITE_HT_SIZE",
    "IPV6_FLAG",
    "KERNEL_HOOK_ENABLE",
    "L2FP_CPU_PORT_END",
    "L2FP_CPU_PORT_START",
    "L2TE_DQSCH_EQ_PROFILE_THRSH0_THH",
    "L2TE_DQSCH_EQ_PROFILE_THRSH0_THL",
    "L2TE_DQSCH_PORT_THRSH_PROFILE_0_THH",
    "L2TE_DQSCH_PORT_THRSH_PROFILE_0_THL",
    "L2TE_DQSCH_PORT_THRSH_PROFILE_1_THH",
    "L2TE_DQSCH_PORT_THRSH_PROFILE_1_THL",
    "L2TE_DQSCH_PORT_THRSH_PROFILE_2_THH",
    "L2TE_DQSCH_PORT_THRSH_PROFILE_2_THL",
    "L2TE_DQSCH_PORT_THRSH_PROFILE_3_THH",
    "L2TE_DQSCH_PORT_THRSH_PROFILE_3_THL",
    "L2TE_DQSCH_VOQ_THRSH_PROFILE_0_THH",
    "L2TE_DQSCH_VOQ_THRSH_PROFILE_0_THL",
};

static const char *const probed[] = {
    "ax_file_resolve",     "ax_file_lock_folder", "ax_file_remove_leftovers",
    "ax_file_open",        "ax_file_create",      "ax_file_create_temp",
    "ax_file_read",        "ax_file_write",       "ax_file_sync",
    "ax_file_close",       "ax_file_rename",      "ax_file_sync_dir",
    "ax_file_unlink",      "ax_file_owner",       "ax_file_set_owner",
    "ax_file_unlock"};
static struct kprobe kps[ARRAY_SIZE(probed)];
static int kps_registered;
static struct task_struct *loop_task;

static int name_call(struct kprobe *kp, struct pt_regs *regs)
{
    pr_info("scfg-writer: @ %s\n", kp->symbol_name);
    return 0;
}

static u32 read_value(const char *name, u32 *out)
{
    *out = 0;
    return ax_scfg_read(0, name, sizeof(*out), out);
}

static bool leftover_exists(void)
{
    struct path found;

    if (kern_path(leftover, 0, &found))
        return false;
    path_put(&found);
    return true;
}

static int write_loop(void *unused)
{
    u32 n;

    for (n = 0; !kthread_should_stop(); ++n) {
        const char *item = n % 4 < 3 ? core_items[n % 4] : fresh_items[(boot * 7 + n / 4) % 32];
        u32 v = boot * 1000000 + n + 1;
        u32 status;

        pr_info("scfg-writer: start %u %s %u\n", n, item, v);
        status = ax_scfg_write(0, item, sizeof(v), &v);
        pr_info("scfg-writer: done %u %u\n", n, status);
        if (n == 0)
            pr_info("scfg-writer: leftover %d\n", leftover_exists());
        /* Idle a little between writes, as a board does. */
        msleep(get_random_u32() % 8);
    }
    return 0;
}

static void unregister_probes(void)
{
    while (kps_registered > 0)
        unregister_kprobe(&kps[--kps_registered]);
}

static int __init scfg_writer_init(void)
{
    u32 status, read_status, got;
    int err;

    if (!strcmp(op, "write")) {
        status = ax_scfg_write(0, key, sizeof(value), &value);
        /* Before the call that prints it: arguments are evaluated in no set order. */
        read_status = read_value(key, &got);
        pr_info("scfg-writer: write %s %u => %u, reads %u %u\n", key, value, status,
                read_status, got);
        return 0;
    }
    if (!strcmp(op, "race")) {
        u32 n, failed = 0;

        for (n = 1; n <= value; ++n)
            failed += ax_scfg_write(0, key, sizeof(n), &n) != 0;
        read_value(key, &got);
        pr_info("scfg-writer: race %s %u => %u failed, last read %u\n", key, value, failed, got);
        return 0;
    }
    if (!strcmp(op, "read")) {
        status = read_value(key, &got);
        pr_info("scfg-writer: read %s => %u %u\n", key, status, got);
        return 0;
    }
    if (strcmp(op, "loop"))
        return -EINVAL;
    if (probes) {
        for (; kps_registered < ARRAY_SIZE(probed); ++kps_registered) {
            kps[kps_registered].symbol_name = probed[kps_registered];
            kps[kps_registered].pre_handler = name_call;
            err = register_kprobe(&kps[kps_registered]);
            if (err) {
                pr_err("scfg-writer: no probe on %s (%d)\n", probed[kps_registered], err);
                unregister_probes();
                return err;
            }
        }
    }
    loop_task = kthread_run(write_loop, NULL, "scfg-writer");
    if (IS_ERR(loop_task)) {
        unregister_probes();
        return PTR_ERR(loop_task);
    }
    return 0;
}

static void __exit scfg_writer_exit(void)
{
    if (loop_task)
        kthread_stop(loop_task);
    unregister_probes();
}

module_init(scfg_writer_init);
module_exit(scfg_writer_exit);

MODULE_DESCRIPTION("vuzarad disk test writer");
MODULE_LICENSE("GPL");
