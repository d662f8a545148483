// The owner of a block that the core obtained from the kernel's allocators.
#pragma once

#include "core/seam/kernel_api.h"

// Owns a block of kmalloc, ax_malloc or kstrdup and releases it with kfree.
class kernel_block {
public:
    kernel_block() = default;
    explicit kernel_block(void *block) : block_(block) {}
    kernel_block(kernel_block &&other) : block_(other.release()) {}
    kernel_block &operator=(kernel_block &&other)
    {
        reset(other.release());
        return *this;
    }
    kernel_block(const kernel_block &) = delete;
    kernel_block &operator=(const kernel_block &) = delete;
    ~kernel_block() { reset(); }

    template <typename T = char> T *get() const { return static_cast<T *>(block_); }
    explicit operator bool() const { return block_ != nullptr; }
    [[nodiscard]] void *release()
    {
        void *block = block_;
        block_ = nullptr;
        return block;
    }
    void reset(void *block = nullptr)
    {
        if (block_)
            kfree(block_);
        block_ = block;
    }

private:
    void *block_ = nullptr;
};
