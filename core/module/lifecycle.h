// SPDX-License-Identifier: GPL-2.0-only
// Module start-up and shutdown.
#pragma once

// The module's globals, the mutex among them, which start-up creates and shutdown
// destroys.
#include "core/access/module_globals.h"
// scfg_init and scfg_exit, which the module's frame calls.
#include "core/seam/module_frame.h"

#include "core/file/file_error.h"

// Why the last start-up did not load the configuration file (a negative error
// number), or 0 when it did: for a caller of start-up that says why, as the
// module's own "load ... failed" does not.
extern file_status g_scfg_file_load_reason;
