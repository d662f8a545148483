// SPDX-License-Identifier: GPL-2.0-only
// The module's own world for the file work of one scope (scfg_world_enter and
// scfg_world_leave, core/seam/kernel_api.h): the kernel's credentials and init's
// root on the board, whoever called.
#pragma once

#include "core/seam/kernel_api.h"

class world_hold {
public:
    world_hold() { scfg_world_enter(&saved_); }
    world_hold(const world_hold &) = delete;
    world_hold &operator=(const world_hold &) = delete;
    ~world_hold() { scfg_world_leave(&saved_); }

private:
    scfg_world saved_;
};
