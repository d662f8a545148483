// SPDX-License-Identifier: GPL-2.0-only
// Module start-up and shutdown.
#pragma once

// The module's globals, the mutex among them, which start-up creates and shutdown
// destroys.
#include "core/access/module_globals.h"
// scfg_init and scfg_exit, which the module's frame calls.
#include "core/seam/module_frame.h"
