// SPDX-License-Identifier: GPL-2.0-only
// Module start-up and shutdown.
#pragma once

// The module's globals, the mutex among them, which start-up creates and shutdown
// destroys.
#include "core/access/module_globals.h"
// scfg_init and scfg_exit, which the module's frame calls.
#include "core/seam/module_frame.h"

#include "core/module/apply_file.h"

// What the last start-up came to with the configuration file: whether it was
// applied to its end and, when it was not loaded, why (a negative error number).
// For a caller of start-up that says so, as the module's own "load ... failed"
// does not.
extern scfg_file_applied g_scfg_file_applied;
