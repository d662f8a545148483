// SPDX-License-Identifier: GPL-2.0-only
/*
 * An example driver of the board: at load it reads the board's MAC address from
 * the startup-configuration store, once by item id and once by key, and logs it.
 * Load ax_osal.ko and vuzarad.ko first; the store's operations resolve at load.
 */
#include <linux/errno.h>
#include <linux/init.h>
#include <linux/module.h>
#include <linux/printk.h>

#include <vuzarad/scfg.h>

static int __init scfg_example_init(void)
{
    /* By id, into a TLV record with room for any item's value. */
    scfg_tlv_record_t rec = {.tlv = {.type = CFG_ID_MAC_ADDRESS}};
    u8 mac[CFG_LEN_MAC_ADDRESS];
    u32 status;

    status = ax_device_config_tlv_get(0, &rec.tlv);
    if (status != SCFG_OK || rec.tlv.len != CFG_LEN_MAC_ADDRESS) {
        pr_err("scfg_example: MAC_ADDRESS by id: status %u, length %u\n", status, rec.tlv.len);
        return -EIO;
    }
    pr_info("scfg_example: MAC_ADDRESS by id: %pM\n", rec.tlv.value);

    /* By key: the name exactly as the catalogue spells it (keys are case-sensitive). */
    status = scfg_read(0, "MAC_ADDRESS", sizeof(mac), mac);
    if (status != SCFG_OK) {
        pr_err("scfg_example: MAC_ADDRESS by key: status %u\n", status);
        return -EIO;
    }
    pr_info("scfg_example: MAC_ADDRESS by key: %pM\n", mac);
    return 0;
}

static void __exit scfg_example_exit(void)
{
}

module_init(scfg_example_init);
module_exit(scfg_example_exit);

MODULE_DESCRIPTION("example driver: the board's MAC address from the configuration store");
MODULE_LICENSE("GPL");
