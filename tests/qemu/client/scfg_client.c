// SPDX-License-Identifier: GPL-2.0-only
/*
 * A driver that uses the store: at its init it calls the six exported operations
 * and prints each call and its result on one line.  A call that the host tool can
 * make is printed as that tool's command after "$ " and its result as the tool's
 * standard output, so that the boot test can replay the command on the host and
 * compare; the rest (missing references) are printed as C calls.
 *
 *   phase=1: reads of every key form, a short read, TLV reads, a write, a TLV
 *            write, refused arguments, refused keys that the message shows
 *            escaped or cut.
 *   phase=2: reads of what phase 1 wrote, after the store was loaded again.
 *   phase=3: writers in threads of their own, all at once, each writing its own
 *            item many times; then reads of the last values, which the host tool
 *            finds in the file only if no rewrite lost another's line.
 *   phase=4: one write, whose allocations the debug kernel's sweep fails one at
 *            a time (scripts/debug-kernel-test).
 *   phase=5: /proc/scfg_client_write, which anyone may write: a number written
 *            there is written to BATTERY_BACKUP in the writer's own process, so
 *            that a user's process or one in a chroot makes the store's write;
 *            /proc/scfg_client_hold: a path written there is opened for reading
 *            and locked by its writer, as a user's flock(2) locks it.
 */
#include <linux/completion.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/kthread.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/printk.h>
#include <linux/proc_fs.h>
#include <linux/cred.h>
#include <linux/uaccess.h>
#include <linux/string.h>

#include <vuzarad/scfg.h>

#include "kernel/osal/kernel_compat.h"

/* The TLV reads that the host suite also builds as C11 and C++20. */
#include "tlv_record.c"

static int phase = 1;
module_param(phase, int, 0);
MODULE_PARM_DESC(phase, "1: calls of the first start, 2: reads after the second start, "
                        "3: concurrent writers, 4: one write, 5: writes by the writers of a proc file");

/* Room for the largest item, and then some: reads with generous lengths. */
static u8 buf[SCFG_MAX_ITEM_LEN * 2];

/* The TLV record with room for the largest value. */
static scfg_tlv_record_t record;

static void print_status_and_bytes(const char *command, u32 status, const u8 *bytes, u32 count)
{
    /* Two hex digits a byte, as the host tool prints them. */
    static char hex[SCFG_MAX_ITEM_LEN * 2 + 1];

    if (status != SCFG_OK || !count) {
        pr_info("scfg-client: $ %s => %u\n", command, status);
        return;
    }
    bin2hex(hex, bytes, count)[0] = '\0';
    pr_info("scfg-client: $ %s => %u %s\n", command, status, hex);
}

/*
 * A read of `key` into an area of `len` bytes; `item_len` is the item's length,
 * the count that a successful read writes (asking the store for it would print).
 */
static void read_key(u32 dev_id, const char *key, s32 len, u32 item_len)
{
    char command[96];
    u32 status;

    memset(buf, 0, sizeof(buf));
    status =
        dev_id > 0xffff ? scfg_read(dev_id, key, len, buf) : ax_scfg_read(dev_id, key, len, buf);
    snprintf(command, sizeof(command), "read %s %d", key, len);
    print_status_and_bytes(command, status, buf, item_len);
}

static void print_tlv(u32 type, u32 status, const u8 *value, u32 len)
{
    char hex[SCFG_MAX_ITEM_LEN * 2 + 1];

    if (status != SCFG_OK) {
        pr_info("scfg-client: $ tlv-get %u => %u\n", type, status);
        return;
    }
    bin2hex(hex, value, len)[0] = '\0';
    pr_info("scfg-client: $ tlv-get %u => %u %u %s\n", type, status, len, hex);
}

static void tlv_get(u32 type)
{
    u8 value[SCFG_MAX_ITEM_LEN];
    u32 len = 0;
    /* Before the call that prints it: arguments are evaluated in no set order. */
    u32 status = scfg_client_tlv_get(type, value, &len);

    print_tlv(type, status, value, len);
}

/* By the id and length constants alone, as a driver reads its MAC address. */
static void mac_by_id(void)
{
    u8 mac[CFG_LEN_MAC_ADDRESS];

    print_tlv(CFG_ID_MAC_ADDRESS, scfg_client_mac_by_id(mac), mac, CFG_LEN_MAC_ADDRESS);
}

static void write_key(u32 dev_id, const char *key, const u8 *bytes, s32 len)
{
    char hex[SCFG_MAX_ITEM_LEN * 2 + 1];
    u32 status;

    status = dev_id > 0xffff ? scfg_write(dev_id, key, len, bytes)
                             : ax_scfg_write(dev_id, key, len, bytes);
    bin2hex(hex, bytes, len)[0] = '\0';
    pr_info("scfg-client: $ write %s %s => %u\n", key, hex, status);
}

static void tlv_set(u32 type, const u8 *bytes, u32 len)
{
    char hex[SCFG_MAX_ITEM_LEN * 2 + 1];
    u32 status;

    memset(&record, 0, sizeof(record));
    record.tlv.type = type;
    record.tlv.len = len;
    memcpy(record.tlv.value, bytes, len);
    status = ax_device_config_tlv_set(0x8001, &record.tlv);
    bin2hex(hex, bytes, len)[0] = '\0';
    pr_info("scfg-client: $ tlv-set %u %u %s => %u\n", type, len, hex, status);
}

/*
 * Keys that a driver may have taken from user space: an escape and a line feed,
 * which the store's message shows escaped in its one record, and a key longer
 * than the message shows, marked where it is cut.
 */
static void refused_keys(void)
{
    static char long_key[300];

    pr_info("scfg-client: scfg_read(0, \"\\x1b[2J\\nforged\", 0, buf) => %u\n",
            scfg_read(0, "\x1b[2J\nforged", 0, buf));
    memset(long_key, 'k', sizeof(long_key) - 1);
    pr_info("scfg-client: ax_scfg_write(0, 299 x \"k\", 4, NULL) => %u\n",
            ax_scfg_write(0, long_key, 4, NULL));
}

static void first_start_calls(void)
{
    static const u8 customer_bit[CFG_LEN_CUSTOMER_BIT] = {0x78, 0x56, 0x34, 0x12};
    static const u8 intf0_name[CFG_LEN_ETH_INTF0_NAME] = "lan0";
    static const u8 short_mac[2] = {0x00, 0x11};

    /* Every key form, the device identifier ignored in both widths. */
    read_key(0, "MAC_ADDRESS", 64, 6);
    read_key(0xdeadbeef, "CFG_ID_DATAPATH_MODE", 4, 1);
    read_key(3, "1", 4, 4);
    read_key(0, "CFG_ID_API_VERSION", -1, 2);
    /* Refused reads: too short, zero, no such item. */
    read_key(0, "MAC_ADDRESS", 3, 6);
    read_key(0, "MAC_ADDRESS", 0, 6);
    read_key(0, "NOPE", 4, 0);
    tlv_get(CFG_ID_BATTERY_BACKUP);
    tlv_get(CFG_ID_NE_DDR_NONCACHE_RESERVED_SIZE);
    tlv_get(SCFG_ITEM_COUNT);
    mac_by_id();

    write_key(0x10000, "CFG_ID_CUSTOMER_BIT", customer_bit, sizeof(customer_bit));
    read_key(0, "CUSTOMER_BIT", 4, 4);
    tlv_set(CFG_ID_ETH_INTF0_NAME, intf0_name, sizeof(intf0_name));
    tlv_get(CFG_ID_ETH_INTF0_NAME);
    write_key(0, "MAC_ADDRESS", short_mac, sizeof(short_mac));
    tlv_set(SCFG_ITEM_COUNT, short_mac, sizeof(short_mac));

    /* Missing references, which the host tool cannot pass. */
    pr_info("scfg-client: scfg_read(0, NULL, 4, buf) => %u\n", scfg_read(0, NULL, 4, buf));
    pr_info("scfg-client: ax_scfg_read(0, \"MAC_ADDRESS\", 6, NULL) => %u\n",
            ax_scfg_read(0, "MAC_ADDRESS", 6, NULL));
    pr_info("scfg-client: ax_device_config_tlv_get(0, NULL) => %u\n",
            ax_device_config_tlv_get(0, NULL));
    pr_info("scfg-client: scfg_write(0, NULL, 4, buf) => %u\n", scfg_write(0, NULL, 4, buf));
    pr_info("scfg-client: ax_scfg_write(0, \"MAC_ADDRESS\", 6, NULL) => %u\n",
            ax_scfg_write(0, "MAC_ADDRESS", 6, NULL));
    pr_info("scfg-client: ax_device_config_tlv_set(0, NULL) => %u\n",
            ax_device_config_tlv_set(0, NULL));
    refused_keys();
}

static void second_start_calls(void)
{
    read_key(0, "CUSTOMER_BIT", 4, 4);
    read_key(0, "ETH_INTF0_NAME", 16, 16);
    read_key(0, "DATAPATH_MODE", 1, 1);
}

#define WRITERS 4
#define WRITES_EACH 8

static const char *const writer_keys[WRITERS] = {
    "DOWNSTREAM_PORT_ID",
    "DPOE_DEFAULT_DENY_RULE",
    "EPON_ENCRYPTION_MODE",
    "CUSTOMER_BIT",
};
static struct completion writer_done[WRITERS];
/* The first status other than SCFG_OK that a writer got, or SCFG_OK. */
static u32 writer_status[WRITERS];

/* Writer n writes the values n:1 .. n:WRITES_EACH (writer in the second byte). */
static u32 writer_value(int n, int k)
{
    return (n + 1) << 8 | k;
}

static int writer(void *arg)
{
    int n = (long)arg, k;
    u32 value, status;

    for (k = 1; k <= WRITES_EACH; k++) {
        value = writer_value(n, k);
        status = scfg_write(n, writer_keys[n], sizeof(value), &value);
        if (status != SCFG_OK && writer_status[n] == SCFG_OK)
            writer_status[n] = status;
    }
    kthread_complete_and_exit(&writer_done[n], 0);
}

static void concurrent_writes(void)
{
    struct task_struct *task;
    u32 failed = 0;
    int n;

    for (n = 0; n < WRITERS; n++) {
        init_completion(&writer_done[n]);
        task = kthread_run(writer, (void *)(long)n, "scfg-writer/%d", n);
        if (IS_ERR(task)) {
            writer_status[n] = SCFG_ERROR;
            complete(&writer_done[n]);
        }
    }
    for (n = 0; n < WRITERS; n++) {
        wait_for_completion(&writer_done[n]);
        if (writer_status[n] != SCFG_OK)
            failed++;
    }
    pr_info("scfg-client: %d writers, %d writes each => %u failed\n", WRITERS, WRITES_EACH, failed);
    for (n = 0; n < WRITERS; n++)
        read_key(0, writer_keys[n], 4, 4);
}

static void one_write(void)
{
    static const u8 customer_bit[4] = {0x44, 0x33, 0x22, 0x11};

    write_key(0, "CFG_ID_CUSTOMER_BIT", customer_bit, sizeof(customer_bit));
}

/* A number written to the proc file, written to BATTERY_BACKUP by the writer's process. */
static ssize_t world_write(struct file *file, const char __user *from, size_t count, loff_t *pos)
{
    char text[16];
    u32 value, status;

    if (count >= sizeof(text))
        return -EINVAL;
    if (copy_from_user(text, from, count))
        return -EFAULT;
    text[count] = '\0';
    if (kstrtou32(strim(text), 10, &value))
        return -EINVAL;
    status = scfg_write(0, "BATTERY_BACKUP", sizeof(value), &value);
    pr_info("scfg-client: write %u by uid %u => %u\n", value,
            from_kuid(&init_user_ns, current_fsuid()), status);
    return count;
}

static const struct proc_ops world_ops = {
    .proc_write = world_write,
};

static struct proc_dir_entry *world_file;

/* What the readers of /proc/scfg_client_hold opened and locked, until the unload. */
#define HOLDS 4
static struct file *held[HOLDS];
static int holds;

/*
 * A path written to /proc/scfg_client_hold is opened for reading with the
 * writer's own credentials and locked as flock(LOCK_EX | LOCK_NB) locks it, so
 * that a user who may only read a file or folder holds what such a user can.
 */
static ssize_t hold_write(struct file *file, const char __user *from, size_t count, loff_t *pos)
{
    struct file_lock request;
    char path[64];
    struct file *opened;
    int err;

    if (count >= sizeof(path) || holds == HOLDS)
        return -EINVAL;
    if (copy_from_user(path, from, count))
        return -EFAULT;
    path[count] = '\0';
    strim(path);
    opened = filp_open(path, O_RDONLY | O_NONBLOCK, 0);
    err = PTR_ERR_OR_ZERO(opened);
    if (!err) {
        ax_flock_request(&request, opened, F_WRLCK);
        err = opened->f_op->flock ? opened->f_op->flock(opened, F_SETLK, &request)
                                  : locks_lock_file_wait(opened, &request);
        if (err)
            filp_close(opened, NULL);
        else
            held[holds++] = opened;
    }
    pr_info("scfg-client: hold %s by uid %u => %d\n", path,
            from_kuid(&init_user_ns, current_fsuid()), err);
    return count;
}

static const struct proc_ops hold_ops = {
    .proc_write = hold_write,
};

static struct proc_dir_entry *hold_file;

static int __init scfg_client_init(void)
{
    if (phase == 5) {
        world_file = proc_create("scfg_client_write", 0666, NULL, &world_ops);
        hold_file = proc_create("scfg_client_hold", 0666, NULL, &hold_ops);
        if (world_file && hold_file)
            return 0;
        proc_remove(world_file);
        proc_remove(hold_file);
        return -ENOMEM;
    }
    if (phase == 4)
        one_write();
    else if (phase == 3)
        concurrent_writes();
    else if (phase == 2)
        second_start_calls();
    else
        first_start_calls();
    pr_info("scfg-client: done\n");
    return 0;
}

static void __exit scfg_client_exit(void)
{
    /* The close drops the lock. */
    while (holds)
        filp_close(held[--holds], NULL);
    proc_remove(hold_file);
    proc_remove(world_file);
}

module_init(scfg_client_init);
module_exit(scfg_client_exit);

MODULE_DESCRIPTION("boot test client of the startup configuration store");
MODULE_LICENSE("GPL");
