// SPDX-License-Identifier: GPL-2.0-only
// The module's globals that the operations consult: the two module parameters,
// fixed when the module is loaded, and the module's one mutex.  They are declared
// here, below module/, because reads, updates and writes use them; module/ defines
// them, and start-up and shutdown create and destroy the mutex.
#pragma once

#include "core/seam/ax_osal.h"
// scfg_file, the configuration file's path, and debug_level, the debug report bits
// below (start-up clears scfg_debug_inconsistent after the file stage).
#include "core/seam/module_frame.h"

enum scfg_debug_bits : int {
    scfg_debug_update = 1,       // "update" trace line after each stored value
    scfg_debug_read = 2,         // "read" trace line on each successful scfg_read
    scfg_debug_inconsistent = 8, // "%s is inconsistent" for each changed value
};

// Writes hold it around the rewrite of the configuration file.  Null when start-up
// could not create it.
extern ax_mutex_t g_scfg_mutex;
