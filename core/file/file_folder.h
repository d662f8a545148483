// SPDX-License-Identifier: GPL-2.0-only
// The folder of the configuration file, reached once: every later step of a read
// or a write works in it by its handle, never by walking the path again.
#pragma once

#include <cstdint>

#include "core/file/file_error.h"
#include "core/seam/ax_osal.h"

class file_folder {
public:
    // Reaches the folder that holds the file `path` names, its links followed under
    // the layer's link rule.
    explicit file_folder(const char *path) : handle_(ax_folder_open(path, name_)) {}
    file_folder(const file_folder &) = delete;
    file_folder &operator=(const file_folder &) = delete;
    ~file_folder() { ax_folder_close(handle_); }

    explicit operator bool() const { return handle_ >= 0; }
    // Why it was not reached: a negative error number.
    file_status error() const { return handle_ < 0 ? handle_ : 0; }
    int32_t handle() const { return handle_; }
    // The file's own name in the folder.
    const char *name() const { return name_; }

private:
    char name_[AX_NAME_MAX + 1];
    int32_t handle_;
};
