// SPDX-License-Identifier: GPL-2.0-only
// The owner of a block that the core obtained from the kernel's allocators.
#pragma once

#include "core/seam/kernel_api.h"
#include "core/seam/owner.h"

struct kernel_block_traits {
    using handle = void *;
    static constexpr handle none = nullptr;
    static void free(handle block) { kfree(block); }
};

// Owns a block of kmalloc, ax_malloc or kstrdup and releases it with kfree.
class kernel_block : public owner<kernel_block_traits> {
public:
    using owner::owner;

    template <typename T = char> T *get() const { return static_cast<T *>(owner::get()); }
};
