// SPDX-License-Identifier: GPL-2.0-only
#include "core/module/lifecycle.h"

#include "core/access/module_globals.h"
#include "core/module/device_tree_overrides.h"
#include "core/seam/kernel_api.h"
#include "core/seam/world_hold.h"
#include "core/registry/cfg_item.h"

// Start-up creates the mutex, binds the values, applies the file and then the device tree, whose
// overrides thus come last; shutdown destroys the mutex.
constinit ax_mutex_t g_scfg_mutex = nullptr;
constinit scfg_file_applied g_scfg_file_applied = {0, 0};

extern "C" int scfg_init(void)
{
    scfg_log(SCFG_LOG_INFO, "SCFG initialize start.\n");

    if (ax_mutex_init(&g_scfg_mutex, "scfg_mutex", 0) != 0)
        scfg_log(SCFG_LOG_INFO, "ax-scfg: failed to create scfg_mutex\n");

    scfg_bind_values();

    // The file that insmod's caller would see is not necessarily the board's.
    {
        // Held for this block only, so it ends before the device tree is read.
        const world_hold world;
        g_scfg_file_applied = parse_scfg_file(scfg_file);
    }
    // Status 2 lands here too, with the lines before the refused one applied; start-up goes on and
    // still returns 0.
    if (g_scfg_file_applied.status != 0)
        scfg_log(SCFG_LOG_INFO, "load %s failed\n", scfg_file);

    // The inconsistency report is for file lines only.
    debug_level &= ~scfg_debug_inconsistent;

    scfg_apply_device_tree();

    scfg_log(SCFG_LOG_INFO, "SCFG initialize done.\n");
    return 0;
}

extern "C" void scfg_exit(void)
{
    ax_mutex_destroy(g_scfg_mutex);
    g_scfg_mutex = nullptr;
    scfg_log(SCFG_LOG_INFO, "scfg_module exit.\n");
}
