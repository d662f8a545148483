// SPDX-License-Identifier: GPL-2.0-only
/*
 * The disk boots' writer: a driver that writes INT items of the store and prints
 * each step on the console, for a host that checks the file afterwards.
 *
 *   op=write key=K value=V: one write of K, then a read of it back:
 *       "scfg-writer: write K V => STATUS, reads STATUS VALUE"
 *   op=read key=K: "scfg-writer: read K => STATUS VALUE"
 *   op=race key=K value=N: writes K = 1 .. N in turn, 10 ms apart, while other
 *       writers (the board's tool) write the same file; a driver that wrote
 *       back to back would take the file's lock again before a waiting tool,
 *       which polls for it, saw it free, and the tool would give up after its
 *       bound:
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
 *       With stall=CALL (and probes=1) the loop holds the machine inside that
 *       call of the first write that makes it once stall_after writes returned:
 *       at the program or erase of the flash (MTD) that comes after stall_skip
 *       others from the call's start on, it says "stall at OP" and spins before
 *       the operation, so the host's power cut lands between two operations of
 *       the step rather than after it.  Should the call make fewer (JFFS2's
 *       flushes make none), the stall comes at a later step.
 */
#include <linux/atomic.h>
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
#include <linux/uaccess.h>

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
static char *stall = "";
module_param(stall, charp, 0);
static uint stall_after;
module_param(stall_after, uint, 0);
static uint stall_skip;
module_param(stall_skip, uint, 0);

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
    "ax_folder_open",         "ax_file_lock_at",   "ax_file_remove_leftovers_at",
    "ax_file_open_at",        "ax_file_stat",      "ax_file_read",
    "ax_file_create_temp_at", "ax_file_write",     "ax_file_sync",
    "ax_file_close",          "ax_file_same_at",   "ax_file_rename_at",
    "ax_folder_sync",         "ax_file_unlink_at", "ax_file_set_owner",
    "ax_file_unlock",         "ax_folder_close"};
/* The flash operations that a stall waits for. */
static const char *const flash_ops[] = {"mtd_write_oob", "mtd_writev", "mtd_erase"};
static struct kprobe kps[ARRAY_SIZE(probed) + ARRAY_SIZE(flash_ops)];
static int kps_registered;
static struct task_struct *loop_task;
static u32 writes_done;
/* From the call named by stall on, once, until a flash operation stalls. */
static bool stall_armed;
static bool stall_tried;
static atomic_t stall_ops = ATOMIC_INIT(0);

static int name_call(struct kprobe *kp, struct pt_regs *regs)
{
    pr_info("scfg-writer: @ %s\n", kp->symbol_name);
    if (!stall_tried && READ_ONCE(writes_done) >= stall_after && !strcmp(kp->symbol_name, stall)) {
        stall_tried = true;
        WRITE_ONCE(stall_armed, true);
    }
    return 0;
}

static int flash_op(struct kprobe *kp, struct pt_regs *regs)
{
    if (!READ_ONCE(stall_armed) || atomic_inc_return(&stall_ops) <= stall_skip)
        return 0;
    WRITE_ONCE(stall_armed, false);
    pr_info("scfg-writer: stall at %s\n", kp->symbol_name);
    /* Long enough for the host to see the line and cut the power. */
    mdelay(3000);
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
        WRITE_ONCE(writes_done, n + 1);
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

static int add_probe(const char *symbol, kprobe_pre_handler_t handler)
{
    int err;

    kps[kps_registered].symbol_name = symbol;
    kps[kps_registered].pre_handler = handler;
    err = register_kprobe(&kps[kps_registered]);
    if (err) {
        u32 insn = 0;

        /* Where the kernel found the symbol and what it holds there, to tell
         * which of its checks refused the probe. */
        if (kps[kps_registered].addr)
            get_kernel_nofault(insn, (u32 *)kps[kps_registered].addr);
        pr_err("scfg-writer: no probe on %s (%d) at %px, %08x\n", symbol, err,
               kps[kps_registered].addr, insn);
        unregister_probes();
        return err;
    }
    ++kps_registered;
    return 0;
}

static int __init scfg_writer_init(void)
{
    u32 status, read_status, got;
    int err;
    size_t i;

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

        for (n = 1; n <= value; ++n) {
            failed += ax_scfg_write(0, key, sizeof(n), &n) != 0;
            msleep(10);
        }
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
    for (i = 0; probes && i < ARRAY_SIZE(probed); ++i) {
        err = add_probe(probed[i], name_call);
        if (err)
            return err;
    }
    for (i = 0; probes && *stall && i < ARRAY_SIZE(flash_ops); ++i) {
        err = add_probe(flash_ops[i], flash_op);
        if (err)
            return err;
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
