/* SPDX-License-Identifier: GPL-2.0-only */
/* The module's own world for its file work: what loading and unloading set up. */
#ifndef VUZARAD_KERNEL_MODULE_WORLD_H
#define VUZARAD_KERNEL_MODULE_WORLD_H

/* Takes the kernel's credentials for scfg_world_enter; before start-up. */
void scfg_world_init(void);
/* Drops them; after shutdown. */
void scfg_world_exit(void);

#endif
