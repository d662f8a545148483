// Reading the configuration file whole, and applying it at start-up.
#pragma once

#include <cstdint>

#include "platform/kernel_api.h"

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
    void *release()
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

// The whole file as one NUL-terminated text (size + 1 bytes), or none after a
// message.  On success *size, when given, receives the byte count.
[[nodiscard]] kernel_block load_file(const char *path, uint32_t *size);

// Applies every line of the file in order: 0 when all lines were walked, -1 when
// the file was not loaded, 2 when the walk stopped at a line the grammar refused.
[[nodiscard]] int parse_scfg_file(const char *path);

// Turns every line feed of the text's `size` bytes into a NUL, so that NUL bytes
// held by the file and line feeds both end lines.
void split_lines(char *text, uint32_t size);
