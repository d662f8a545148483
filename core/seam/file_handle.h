// The owner of a file handle of the OS abstraction layer.
#pragma once

#include "core/seam/ax_osal.h"

// Owns a handle of ax_file_open and closes it with ax_file_close when it goes.
// A close on the way out cannot be reported; a caller whose data depends on the
// close (a file just written) closes with close() and looks at the result.
class file_handle {
public:
    file_handle() = default;
    explicit file_handle(int32_t handle) : handle_(handle) {}
    file_handle(file_handle &&other) : handle_(other.release()) {}
    file_handle &operator=(file_handle &&other)
    {
        reset(other.release());
        return *this;
    }
    file_handle(const file_handle &) = delete;
    file_handle &operator=(const file_handle &) = delete;
    ~file_handle() { reset(); }

    int32_t get() const { return handle_; }
    explicit operator bool() const { return handle_ != -1; }
    [[nodiscard]] int32_t release()
    {
        const int32_t handle = handle_;
        handle_ = -1;
        return handle;
    }
    void reset(int32_t handle = -1)
    {
        if (handle_ != -1)
            (void)ax_file_close(handle_);
        handle_ = handle;
    }
    // Closes the file now: false when there was none or the layer could not close it
    // (what was written may then be lost).
    [[nodiscard]] bool close()
    {
        const int32_t handle = release();
        return handle != -1 && ax_file_close(handle) == 0;
    }

private:
    int32_t handle_ = -1;
};
