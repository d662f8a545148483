// SPDX-License-Identifier: GPL-2.0-only
// The module's globals that the operations consult: the two module parameters,
// fixed when the module is loaded, and the module's one mutex.  They are declared
// here, below module/, because reads, updates and writes use them; module/ defines
// them, and start-up and shutdown create and destroy the mutex.
#pragma once

#include "core/seam/ax_osal.h"

// The configuration file's path unless the module is given another.  A text
// literal, so that C arrays, strings and the tool's help can all be made from it.
#define SCFG_DEFAULT_FILE "/config/scfg.txt"

extern "C" {
// Path of the configuration file.
extern char *scfg_file;
// Debug report bits; start-up clears scfg_debug_inconsistent after the file stage.
extern int debug_level;
}

enum scfg_debug_bits : int {
    scfg_debug_update = 1,       // "update" trace line after each stored value
    scfg_debug_read = 2,         // "read" trace line on each successful scfg_read
    scfg_debug_inconsistent = 8, // "%s is inconsistent" for each changed value
};

// Writes hold it around the rewrite of the configuration file.  Null when start-up
// could not create it.
extern ax_mutex_t g_scfg_mutex;
