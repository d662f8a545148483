// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/load_file.h"

#include "core/file/file_folder.h"
#include "core/seam/kernel_lib.h"

// Each failure closes the file, and gives the block back, before its message rather
// than on the way out: the message is the loader's last act, so a log that shows it
// shows too that nothing is held any more.  A short read's block goes back through
// ax_free, to the layer that gave it; only a text handed to a caller is released
// with kfree.
namespace {

// In the module's Thumb-2 build on an ARM kernel, a call to a global function of
// this file would be a BL that the kernel's module loader cannot resolve
// (kernel/Kbuild): the file's own callers reach the body by its internal name.
[[gnu::noinline]] file_status load_at(int32_t folder, const char *name, loaded_file *file,
                                      bool keep_open)
{
    const int32_t opened = ax_file_open_at(folder, name, AX_O_RDONLY | AX_O_REGULAR, 0);
    if (opened < 0) {
        scfg_log(SCFG_LOG_INFO, "Open file failed\n");
        return opened;
    }
    file_handle handle(opened);

    // A size beyond 32 bits leaves no room for the terminating NUL: refused like a
    // read that comes up short.
    ax_file_info info{};
    const file_status looked = ax_file_stat(handle.get(), &info);
    if (looked < 0 || info.size >= UINT32_MAX) {
        handle.reset();
        scfg_log(SCFG_LOG_DEBUG, "read size isn't expected\n");
        return looked < 0 ? looked : -scfg_errno::fbig;
    }
    const auto size = static_cast<uint32_t>(info.size);

    kernel_block text(ax_malloc(size + 1));
    if (!text) {
        handle.reset();
        scfg_log(SCFG_LOG_ERR, "Memory allocation failed\n");
        return -scfg_errno::nomem;
    }
    const int32_t got = ax_file_read(handle.get(), text.get(), size);
    if (got < 0 || static_cast<uint32_t>(got) != size) {
        handle.reset();
        ax_free(text.release());
        scfg_log(SCFG_LOG_DEBUG, "read size isn't expected\n");
        // A short read has no error of its own: the file changed as it was read.
        return got < 0 ? got : -scfg_errno::io;
    }
    if (keep_open)
        file->open = static_cast<file_handle &&>(handle);
    text.get()[size] = '\0';
    file->text = static_cast<kernel_block &&>(text);
    file->size = size;
    file->info = info;
    return 0;
}

} // namespace

file_status load_file_at(int32_t folder, const char *name, loaded_file *file, bool keep_open)
{
    return load_at(folder, name, file, keep_open);
}

file_status load_file(const char *path, loaded_file *file)
{
    const file_folder folder(path);
    if (!folder) {
        scfg_log(SCFG_LOG_INFO, "Open file failed\n");
        return folder.error();
    }
    return load_at(folder.handle(), folder.name(), file, false);
}
