// Module start-up and shutdown.
#pragma once

extern "C" {
int scfg_init(void);
void scfg_exit(void);
}
