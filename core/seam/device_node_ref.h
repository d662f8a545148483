// SPDX-License-Identifier: GPL-2.0-only
// The owner of a counted device-tree node reference.
#pragma once

#include "core/seam/kernel_api.h"
#include "core/seam/owner.h"

struct device_node_ref_traits {
    using handle = device_node *;
    static constexpr handle none = nullptr;
    static void free(handle node) { scfg_of_node_put(node); }
};

// Holds one reference to a node and drops it when the owner goes; release() hands
// the reference to a callee that drops it itself (the kernel's node searches drop
// the node they start from).
using device_node_ref = owner<device_node_ref_traits>;
