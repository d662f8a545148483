// SPDX-License-Identifier: GPL-2.0-only
// The host's module world: the tool reads and writes the file as the user who runs
// it, from that process's root; nothing to borrow.
#include "core/seam/kernel_api.h"

void scfg_world_enter(struct scfg_world *saved)
{
    *saved = {};
}

void scfg_world_leave(const struct scfg_world *)
{
}
