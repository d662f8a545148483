#include "file/file_replace.h"

#include "platform/kernel_api.h"
#include "platform/kernel_block.h"
#include "platform/kernel_lib.h"

namespace {

// The temporary file while it is being written: removed again unless committed.
class temp_file {
public:
    explicit temp_file(const char *path) : path_(path) {}
    temp_file(const temp_file &) = delete;
    temp_file &operator=(const temp_file &) = delete;
    ~temp_file()
    {
        if (handle_ != -1)
            (void)ax_file_close(handle_);
        if (!committed_)
            (void)ax_file_unlink(path_);
    }

    [[nodiscard]] bool create(uint32_t mode)
    {
        // Exclusive, after removing any leftover: the file written is always one
        // this call created, never one planted or left under that name.
        (void)ax_file_unlink(path_);
        handle_ = ax_file_open(path_, AX_O_WRONLY | AX_O_CREAT | AX_O_EXCL, mode);
        return handle_ != -1;
    }
    [[nodiscard]] bool write(const file_piece &piece)
    {
        return ax_file_write(handle_, piece.bytes, piece.count) ==
               static_cast<int32_t>(piece.count);
    }
    [[nodiscard]] bool sync_and_close()
    {
        const bool synced = ax_file_sync(handle_) == 0;
        const bool closed = ax_file_close(handle_) == 0;
        handle_ = -1;
        return synced && closed;
    }
    void commit() { committed_ = true; }

private:
    const char *path_;
    int32_t handle_ = -1;
    bool committed_ = false;
};

} // namespace

bool replace_file_content(const char *path, const file_piece *pieces, uint32_t piece_count,
                          uint32_t mode)
{
    const uint32_t path_length = strlen(path);
    kernel_block temp_path(scfg_kmalloc(path_length + sizeof(scfg_temp_suffix)));
    if (!temp_path)
        return false;
    memcpy(temp_path.get(), path, path_length);
    memcpy(temp_path.get() + path_length, scfg_temp_suffix, sizeof(scfg_temp_suffix));

    temp_file temp(temp_path.get());
    if (!temp.create(mode))
        return false;
    for (uint32_t i = 0; i < piece_count; ++i)
        if (pieces[i].count && !temp.write(pieces[i]))
            return false;
    if (!temp.sync_and_close())
        return false;
    if (ax_file_rename(temp_path.get(), path) != 0)
        return false;
    temp.commit();
    // The content is in place; a failed directory flush only leaves the rename less
    // certain to survive a power cut, and either outcome is a whole file.
    (void)ax_file_sync_dir(path);
    return true;
}
