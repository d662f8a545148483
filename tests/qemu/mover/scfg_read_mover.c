// SPDX-License-Identifier: GPL-2.0-only
/*
 * The mover of start-up's read (see scfg_mover.c): the same module without the
 * store's calls, since it is loaded before the store whose start-up it stops.
 */
#define SCFG_MOVER_READ
#include "scfg_mover.c"
