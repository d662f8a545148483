#include "file/load_file.h"

#include "platform/kernel_lib.h"

namespace {

// A handle of the OS abstraction layer, closed when the owner goes.
class open_file {
public:
    explicit open_file(int32_t handle) : handle_(handle) {}
    open_file(const open_file &) = delete;
    open_file &operator=(const open_file &) = delete;
    ~open_file() { close(); }

    explicit operator bool() const { return handle_ != -1; }
    int32_t get() const { return handle_; }
    void close()
    {
        if (handle_ != -1)
            (void)ax_file_close(handle_);
        handle_ = -1;
    }

private:
    int32_t handle_;
};

} // namespace

kernel_block load_file(const char *path, uint32_t *size)
{
    open_file file(ax_file_open(path, AX_O_RDONLY, 0));
    if (!file) {
        scfg_log(SCFG_LOG_INFO, "Open file failed\n");
        return {};
    }

    // A size the layer reports as 0xFFFFFFFF (too large, or unknown) leaves no room
    // for the terminating NUL in 32 bits: refused like a read that comes up short.
    const uint32_t file_size = ax_file_size(file.get());
    if (file_size == UINT32_MAX) {
        file.close();
        scfg_log(SCFG_LOG_DEBUG, "read size isn't expected\n");
        return {};
    }

    kernel_block text(ax_malloc(file_size + 1));
    if (!text) {
        file.close();
        scfg_log(SCFG_LOG_ERR, "Memory allocation failed\n");
        return {};
    }

    const int32_t got = ax_file_read(file.get(), text.get(), file_size);
    file.close();
    if (got < 0 || static_cast<uint32_t>(got) != file_size) {
        ax_free(text.release());
        scfg_log(SCFG_LOG_DEBUG, "read size isn't expected\n");
        return {};
    }

    text.get()[file_size] = '\0';
    if (size)
        *size = file_size;
    return text;
}
