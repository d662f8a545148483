// SPDX-License-Identifier: GPL-2.0-only
// The owner of a file handle of the OS abstraction layer.
#pragma once

#include "core/seam/ax_osal.h"
#include "core/seam/owner.h"

struct file_handle_traits {
    using handle = int32_t;
    static constexpr handle none = -1;
    static void free(handle file) { (void)ax_file_close(file); }
};

// Owns a handle of ax_file_open and closes it with ax_file_close when it goes.
// A close on the way out cannot be reported; a caller whose data depends on the
// close (a file just written) releases the handle, closes it with ax_file_close
// and looks at the result.
class file_handle : public owner<file_handle_traits> {
public:
    using owner::owner;
};
