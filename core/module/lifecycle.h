// SPDX-License-Identifier: GPL-2.0-only
// Module start-up and shutdown.
#pragma once

// The module's globals, the mutex among them, which start-up creates and shutdown
// destroys.
#include "core/access/module_globals.h"

extern "C" {
int scfg_init(void);
void scfg_exit(void);
}
