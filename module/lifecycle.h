// Module start-up and shutdown.
#pragma once

#include "platform/kernel_api.h"

extern "C" {
int scfg_init(void);
void scfg_exit(void);
}

// The module's one mutex: writes hold it around the rewrite of the configuration
// file.  Null when start-up could not create it.
extern ax_mutex_t g_scfg_mutex;
