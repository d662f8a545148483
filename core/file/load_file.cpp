// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/load_file.h"

#include "core/seam/file_handle.h"
#include "core/seam/kernel_lib.h"

// Each failure closes the file, and gives the block back, before its message rather
// than on the way out: the message is the loader's last act, so a log that shows it
// shows too that nothing is held any more.  A short read's block goes back through
// ax_free, to the layer that gave it; only a text handed to a caller is released
// with kfree.
kernel_block load_file(const char *path, uint32_t *size, file_attributes *attributes,
                       file_status *error, uint32_t flags, file_handle *kept)
{
    file_status ignored = 0;
    file_status &why = error ? *error : ignored;
    const int32_t opened = ax_file_open(path, AX_O_RDONLY | AX_O_REGULAR | flags, 0);
    if (opened < 0) {
        why = opened;
        scfg_log(SCFG_LOG_INFO, "Open file failed\n");
        return {};
    }
    file_handle file(opened);

    // A size the layer reports as 0xFFFFFFFF (too large, or unknown) leaves no room
    // for the terminating NUL in 32 bits: refused like a read that comes up short.
    const uint32_t file_size = ax_file_size(file.get());
    if (file_size == UINT32_MAX) {
        file.reset();
        why = -scfg_errno::fbig;
        scfg_log(SCFG_LOG_DEBUG, "read size isn't expected\n");
        return {};
    }

    kernel_block text(ax_malloc(file_size + 1));
    if (!text) {
        file.reset();
        why = -scfg_errno::nomem;
        scfg_log(SCFG_LOG_ERR, "Memory allocation failed\n");
        return {};
    }

    file_attributes taken{};
    if (attributes) {
        taken.mode = ax_file_mode(file.get());
        taken.has_owner = ax_file_owner(file.get(), &taken.owner, &taken.group) == 0;
    }
    const int32_t got = ax_file_read(file.get(), text.get(), file_size);
    if (kept)
        *kept = static_cast<file_handle &&>(file);
    else
        file.reset();
    if (got < 0 || static_cast<uint32_t>(got) != file_size) {
        // A short read has no error of its own: the file changed as it was read.
        why = got < 0 ? got : -scfg_errno::io;
        if (kept)
            kept->reset();
        ax_free(text.release());
        scfg_log(SCFG_LOG_DEBUG, "read size isn't expected\n");
        return {};
    }

    text.get()[file_size] = '\0';
    if (size)
        *size = file_size;
    if (attributes)
        *attributes = taken;
    return text;
}
